// SPDX-License-Identifier: MIT
#include "app/station_file.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app_test_support.h"
#include "console/cp866.h"

namespace {

namespace fs = std::filesystem;
using StationFileTest = AppTest;

// Checks how the station record travels between the global Station and vorndat.dat: opening loads
// or creates the file, saving writes the record back, and closing alone writes no changes.
// Failures are not thrown but stay pending until TakeIoError fetches them, so the tests ask for
// them after the calls. Files are prepared and compared as raw bytes, which also reveals changes
// outside the text fields.
Bytes Filled(std::size_t size, std::uint8_t first) {
  Bytes bytes(size);
  // Neighbouring bytes differ by 7 modulo 256, for example 10, 17, 1E in hex, so shifted or lost
  // bytes show up in a comparison.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(first + i * 7);
  return bytes;
}

// A record whose fields all hold valid text of their own, so that it survives a round trip.
StationRecord SampleRecord() {
  // Starting from the defaults keeps the fields not set below valid too.
  StationRecord record = DefaultRecord();
  station_fields::kStationName.SetText(record, "Станция"_cp866);
  station_fields::kModemPhone.SetText(record, "1234567"_cp866);
  station_fields::kFtnAddresses.SetText(record, "2:5020/9999"_cp866);
  station_fields::kAboutLine3.SetText(record, "конец"_cp866);
  return record;
}

TEST_F(StationFileTest, NoFileCreatesOneHoldingTheDefaultRecord) {
  OpenStationFile();
  EXPECT_EQ(TakeIoError(), kNoIoError);
  EXPECT_EQ(RecordBytes(Station), RecordBytes(DefaultRecord()));
  CloseStationFile();
  EXPECT_EQ(ReadBytes(Path("vorndat.dat")), RecordBytes(DefaultRecord()));
}

TEST_F(StationFileTest, FileShorterThanARecordIsRewrittenWithTheDefaults) {
  for (std::size_t size : {0u, 100u, 615u}) {
    SCOPED_TRACE(size);
    // Clears what the round before left in the global record, so the defaults must be set anew for
    // each size.
    Station = {};
    WriteBytes(Path("vorndat.dat"), Filled(size, 0x41));
    OpenStationFile();
    EXPECT_EQ(TakeIoError(), kNoIoError);
    CloseStationFile();
    const Bytes file = ReadBytes(Path("vorndat.dat"));
    ASSERT_EQ(file.size(), kStationRecordSize);
    // Compared with Station and not with DefaultRecord(), because setting the defaults leaves some
    // bytes alone, and those may hold anything the short file or the record had there.
    EXPECT_EQ(file, RecordBytes(Station));
    for (const RecordField& field :
         {station_fields::kStationName, station_fields::kSysopName, station_fields::kAboutLine3}) {
      EXPECT_EQ(field.Text(Station).size(), 0u);
    }
    EXPECT_EQ(station_fields::kModemHours.Text(Station), "0100070001000700"_cp866);
    EXPECT_EQ(station_fields::kVoicePhone.Text(Station), "0000000"_cp866);
  }
}

TEST_F(StationFileTest, WholeRecordIsReadAsItStands) {
  const StationRecord sample = SampleRecord();
  WriteBytes(Path("vorndat.dat"), RecordBytes(sample));
  OpenStationFile();
  EXPECT_EQ(TakeIoError(), kNoIoError);
  EXPECT_EQ(RecordBytes(Station), RecordBytes(sample));
  CloseStationFile();
  EXPECT_EQ(ReadBytes(Path("vorndat.dat")), RecordBytes(sample));
}

TEST_F(StationFileTest, SaveRewritesTheFirstRecordOnlyAndKeepsTheTail) {
  Bytes file = RecordBytes(SampleRecord());
  // Bytes after the first record do not belong to it, and a save has to carry them over unchanged.
  const Bytes tail = Filled(84, 0x10);
  file.insert(file.end(), tail.begin(), tail.end());
  WriteBytes(Path("vorndat.dat"), file);

  OpenStationFile();
  station_fields::kSysopName.SetText(Station, "Иван"_cp866);
  SaveStationFile();
  EXPECT_EQ(TakeIoError(), kNoIoError);

  Bytes expected = RecordBytes(Station);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(ReadBytes(Path("vorndat.dat")), expected);
}

// One way the data file can lie in the directory. The two paths differ only when the name found is
// a symbolic link; then the save must reach the link's target.
struct ReplaceCase {
  const char* name;
  const char* found;  // the data file as the directory holds it
  const char* saved;  // the file the record lands in
  bool in_place;      // written where it lies, not replaced by a new file
};

// The record is saved as a new file renamed over the old one, with the old one's name, mode and
// tail, where nothing else about the file would change; a second hard link keeps it in place.
TEST_F(StationFileTest, SaveReplacesTheFileWhereItCanElseWritesItInPlace) {
  const ReplaceCase cases[] = {
      {"a plain file", "vorndat.dat", "vorndat.dat", false},
      {"a DOS copy's name", "VORNDAT.DAT", "VORNDAT.DAT", false},
      {"a link into another folder", "vorndat.dat", "elsewhere/real.dat", false},
      {"a second hard link", "vorndat.dat", "vorndat.dat", true},
  };
  const Bytes tail = Filled(84, 0x10);
  for (const ReplaceCase& test : cases) {
    SCOPED_TRACE(test.name);
    // Each case builds its own layout, and the final listing would report anything left from the
    // one before.
    fs::remove_all(Path("elsewhere"));
    for (const char* name : {"vorndat.dat", "VORNDAT.DAT", "other.lnk"}) fs::remove(Path(name));
    Bytes file = RecordBytes(SampleRecord());
    file.insert(file.end(), tail.begin(), tail.end());
    if (std::string_view(test.saved) == "elsewhere/real.dat") {
      fs::create_directory(Path("elsewhere"));
      // The link dangles until the write below creates its target. The relative target is resolved
      // from the link's own folder, not from the current directory.
      fs::create_symlink("elsewhere/real.dat", Path(test.found));
    }
    WriteBytes(Path(test.saved), file);
    // A new file would usually get 0644 under the common umask 022, so finding 0640 afterwards
    // shows that the mode was carried over.
    ASSERT_EQ(::chmod(Path(test.saved).c_str(), 0640), 0);
    // Made after the contents are written, as a second name for the same inode. Renaming a new
    // file over one name would leave the other with the old record.
    if (test.in_place) fs::create_hard_link(Path(test.saved), Path("other.lnk"));
    struct stat before {};
    ASSERT_EQ(::stat(Path(test.saved).c_str(), &before), 0);

    Station = {};
    OpenStationFile();
    station_fields::kSysopName.SetText(Station, "Иван"_cp866);
    SaveStationFile();
    EXPECT_EQ(TakeIoError(), kNoIoError);

    Bytes expected = RecordBytes(Station);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(ReadBytes(Path(test.saved)), expected);
    struct stat after {};
    ASSERT_EQ(::stat(Path(test.saved).c_str(), &after), 0);
    // A replacement exists beside the old file until the rename, so it cannot have the same inode
    // number; an equal number means the file was written in place.
    EXPECT_EQ(after.st_ino == before.st_ino, test.in_place);
    // The mask drops the file type and keeps the permission bits together with set-user-ID,
    // set-group-ID and sticky.
    EXPECT_EQ(after.st_mode & 07777, 0640U);
    if (test.in_place) {
      EXPECT_EQ(ReadBytes(Path("other.lnk")), expected);
    }
    // The string_view makes this a comparison of text; two plain char pointers would compare
    // addresses.
    const bool through_link = test.found != std::string_view(test.saved);
    // Renaming over the link itself would have turned it into a regular file and left the target
    // stale.
    EXPECT_EQ(fs::is_symlink(Path(test.found)), through_link);
    std::vector<std::string> names;
    // The walk lists folders as well as files, which is why "elsewhere" is among the names wanted
    // for the link case.
    for (const auto& entry : fs::recursive_directory_iterator(Path(""))) {
      names.push_back(entry.path().lexically_relative(Path("")).string());
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> wanted = {test.found};
    if (test.in_place) wanted.emplace_back("other.lnk");
    if (through_link) wanted = {"elsewhere", "elsewhere/real.dat", "vorndat.dat"};
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(names, wanted);  // no hidden file stays, and the case of the name is kept
  }
}

TEST_F(StationFileTest, SavedRecordComesBackByteForByte) {
  OpenStationFile();
  Station = SampleRecord();
  SaveStationFile();
  const Bytes saved = RecordBytes(Station);
  // Emptying the record first means that equal bytes can only come from the file. The reopening
  // needs no CloseStationFile after the save.
  Station = {};
  OpenStationFile();
  EXPECT_EQ(RecordBytes(Station), saved);
  CloseStationFile();
}

TEST_F(StationFileTest, CloseLeavesTheFileAsOpeningMadeIt) {
  WriteBytes(Path("vorndat.dat"), RecordBytes(SampleRecord()));
  OpenStationFile();
  // The change is made in memory only, so closing must not write it out.
  Station = DefaultRecord();
  CloseStationFile();
  EXPECT_EQ(TakeIoError(), kNoIoError);
  EXPECT_EQ(ReadBytes(Path("vorndat.dat")), RecordBytes(SampleRecord()));
}

TEST_F(StationFileTest, DefaultsLeaveTheOtherBytesAlone) {
  StationRecord record{};
  auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
  // A fill that is neither zero nor a default value shows which bytes SetStationDefaults touches.
  for (std::size_t i = 0; i < sizeof record; ++i) bytes[i] = 0x5A;
  Station = record;
  SetStationDefaults();
  const Bytes after = RecordBytes(Station);
  // Length bytes of the twelve text fields are zero; positions 17 and 18 of the hours stay.
  EXPECT_EQ(after[0], 0);
  EXPECT_EQ(after[1], 0x5A);
  // The hours field starts here with its length byte; its 16 digits take offsets 59 to 74, so 75
  // and 76 keep the fill.
  EXPECT_EQ(after[58], 16);
  EXPECT_EQ(after[58 + 17], 0x5A);
  EXPECT_EQ(after[58 + 18], 0x5A);
  // The length byte of the seven-digit modem number; its digits end at 57, just before the hours.
  EXPECT_EQ(after[50], 7);
}

TEST_F(StationFileTest, DirectoryInTheWayLeavesAccessDeniedPending) {
  fs::create_directory(Path("vorndat.dat"));
  OpenStationFile();
  EXPECT_EQ(TakeIoError(), kAccessDenied);
  // The failed open must not remove or replace what stands under the name.
  EXPECT_TRUE(fs::is_directory(Path("vorndat.dat")));
}

TEST_F(StationFileTest, NameDiffersOnlyInCaseFromADosCopy) {
  WriteBytes(Path("VORNDAT.DAT"), RecordBytes(SampleRecord()));
  OpenStationFile();
  EXPECT_EQ(RecordBytes(Station), RecordBytes(SampleRecord()));
  CloseStationFile();
  // Opening must use the upper-case file it found and not create a second one beside it.
  EXPECT_FALSE(fs::exists(Path("vorndat.dat")));
}

TEST_F(StationFileTest, FullDiskOnSaveLeavesWriteErrorPending) {
  // Reading from /dev/full succeeds and gives a whole record, while writing fails for lack of
  // space, so opening works and only the save reports an error.
  fs::create_symlink("/dev/full", Path("vorndat.dat"));
  OpenStationFile();
  ASSERT_EQ(TakeIoError(), kNoIoError);  // /dev/full reads as zeros
  SaveStationFile();
  EXPECT_EQ(TakeIoError(), kDiskWriteError);
}

// Root ignores permissions, so the check runs as an unprivileged user in a child process.
TEST_F(StationFileTest, ReadOnlyFileCannotBeRecreated) {
  WriteBytes(Path("vorndat.dat"), RecordBytes(SampleRecord()));
  ::chmod(Path("vorndat.dat").c_str(), 0444);
  ::chmod(Path("").c_str(), 0755);  // the unprivileged child must reach the file itself
  // Giving up root cannot be undone within the process, so a child does it and the tests that
  // follow keep their rights.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, because after setuid the process may no longer change it. Exit status
    // 200 marks a failed switch and differs from the error expected below.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(200);
    // Whatever was pending in the parent was copied by the fork and must not pass for the result
    // of this open.
    IoError = {};
    OpenStationFile();
    ::_exit(TakeIoError());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal has no exit status to compare.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kAccessDenied);
  EXPECT_EQ(ReadBytes(Path("vorndat.dat")), RecordBytes(SampleRecord()));
}

}  // namespace

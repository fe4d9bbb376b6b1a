// SPDX-License-Identifier: MIT
// Saves cut short: a saver stopped while another saves, and a save killed before or after each
// of its calls that change a file, on every way a save can take. Both files stay whole, old or
// new, from one run; nothing written is linked or renamed before it is synced; no hidden file
// outlives the next run.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pty/pty_terminal.h"
#include "record_bytes.h"
#include "vorn_session.h"

namespace {

namespace fs = std::filesystem;
using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;

constexpr std::string_view kWaitLine = "Another copy is saving these files. Esc - back to the form";
const Bytes kOldSubmission = ">N Old\r\n";

// One call of the program's, as the preload logs it.
struct Call {
  long number = 0;
  std::string name;
  unsigned long inode = 0;
  bool directory = false;
  std::string path;
};

std::vector<Call> ReadCalls(const std::string& log) {
  std::vector<Call> calls;
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Call call;
    char kind = 'f';
    fields >> call.number >> call.name >> call.inode >> kind >> call.path;
    call.directory = kind == 'd';
    calls.push_back(call);
  }
  return calls;
}

std::string Describe(const std::vector<Call>& calls) {
  std::string text;
  for (const Call& call : calls) {
    text += std::to_string(call.number) + " " + call.name + " " + std::to_string(call.inode) +
            (call.directory ? " d " : " f ") + call.path + "\n";
  }
  return text;
}

bool NamesFile(const Call& call, std::string_view name) {
  return call.path == name || call.path.ends_with("/" + std::string(name));
}

class SaveCrashTest : public VornTest {
 protected:
  std::vector<std::string> HiddenNames() const {
    std::vector<std::string> hidden;
    for (const auto& entry : fs::directory_iterator(directory_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".")) hidden.push_back(name);
    }
    return hidden;
  }
  std::string Log() const { return PathOf("../crash.log." + std::to_string(::getpid())); }
  ProgramRun Crashing(const std::map<std::string, std::string>& settings) const {
    ProgramRun run = Vorn();
    for (const auto& [name, value] : settings) run.environment[name] = value;
    if (run.environment.count("LD_PRELOAD") == 0) run.environment["LD_PRELOAD"] = VORN_CRASH_POINTS;
    run.environment["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    return run;
  }
};

// Station name typed in front of the old one, then F10.
void TypeAndSave(PtyTerminal& vorn, std::string_view typed) {
  vorn.Send(typed);
  ASSERT_TRUE(vorn.WaitForText(6, typed));
  vorn.Press(Key::kF10);
}

// Copy A stopped just after its record lands, B saving meanwhile: B waits, saying so, until A
// has finished; then both files are B's.
TEST_F(SaveCrashTest, SaverStoppedMidSaveIsWaitedForAndThePairIsTheLastSavers) {
  const std::string log = Log();
  fs::remove(log);
  PutDataFile(DefaultRecord());
  WriteFileBytes(PathOf(kSubmissionFileName), kOldSubmission);
  long record_lands = 0;
  {
    PtyTerminal probe(Crashing({{"CRASH_LOG", log}}));
    ASSERT_TRUE(WaitForForm(probe));
    ASSERT_NO_FATAL_FAILURE(TypeAndSave(probe, "A"));
    ASSERT_TRUE(WaitForClosingMessage(probe));
    probe.Press(Key::kEnter);
    ASSERT_TRUE(probe.WaitForExit());
    const std::vector<Call> calls = ReadCalls(log);
    struct stat status {};
    ASSERT_EQ(stat(PathOf(kDataFileName).c_str(), &status), 0);
    // Renamed into place, or written where it lies and synced.
    for (const Call& call : calls) {
      if ((call.name == "rename" && NamesFile(call, kDataFileName)) ||
          (call.name == "sync" && call.inode == status.st_ino)) {
        record_lands = call.number;
        break;
      }
    }
    ASSERT_NE(record_lands, 0) << Describe(calls);
  }
  PutDataFile(DefaultRecord());
  WriteFileBytes(PathOf(kSubmissionFileName), kOldSubmission);
  PtyTerminal first(Crashing({{"CRASH_AT", std::to_string(record_lands)},
                              {"CRASH_WHEN", "after"},
                              {"CRASH_SIGNAL", "STOP"}}));
  ASSERT_TRUE(WaitForForm(first));
  PtyTerminal second(Vorn());
  ASSERT_TRUE(WaitForForm(second));
  ASSERT_NO_FATAL_FAILURE(TypeAndSave(first, "A"));
  ASSERT_TRUE(first.WaitFor("A stopped in its save", [](const PtyTerminal& shown) {
    return StateOf(shown.pid()).state == 'T';
  }));
  ASSERT_NO_FATAL_FAILURE(TypeAndSave(second, "B"));
  EXPECT_TRUE(second.WaitForText(24, kWaitLine, 3s));
  second.Send("zz");  // dropped: no key typed while waiting ends the closing message unseen
  std::this_thread::sleep_for(2500ms);  // past any patience: a slow holder is no gone one
  second.Drain();
  EXPECT_FALSE(second.Row(1).starts_with(kClosingMessageRow1)) << "B saved past A's lock";
  first.Signal(SIGCONT);
  ASSERT_TRUE(WaitForClosingMessage(first));
  first.Press(Key::kEnter);
  ASSERT_TRUE(first.WaitForExit());
  ASSERT_TRUE(WaitForClosingMessage(second));
  std::this_thread::sleep_for(200ms);
  second.Drain();
  EXPECT_TRUE(second.running() && second.Row(1).starts_with(kClosingMessageRow1));
  second.Press(Key::kEnter);
  ASSERT_TRUE(second.WaitForExit());
  EXPECT_EQ(FieldText(DataFile(), Field::kStationName), "B");
  EXPECT_TRUE(SubmissionFile().starts_with(">N B\r\n")) << SubmissionFile();
  EXPECT_EQ(HiddenNames(), std::vector<std::string>{});
}

// One way a save can go, from the files it finds and the file system it finds them on.
struct SavePath {
  const char* name;
  bool earlier_files;  // an earlier run's record (with bytes after it) and submission are there
  std::map<std::string, std::string> settings;  // for the program, beside the crash preload's
  bool hard_links;       // both files have a second link, so they are written in place
  bool submission_made;  // false where the disk keeps the new submission from being written
};

void PrintTo(const SavePath& path, std::ostream* out) { *out << path.name; }

// A file as a kill may find it: its bytes, or none.
struct FileState {
  bool exists = false;
  Bytes bytes;
  bool operator==(const FileState&) const = default;
};

class CrashPointsTest : public SaveCrashTest, public testing::WithParamInterface<SavePath> {
 protected:
  FileState StateOf(std::string_view name) const {
    if (!Exists(name)) return {};
    return {true, ReadFileBytes(PathOf(name))};
  }
  static Bytes OldRecord() {
    Bytes record = DefaultRecord();
    SetField(record, Field::kStationName, "Old");
    return record + std::string(100, '\x7F');  // what lies after the record stays
  }
  void Arrange() const {
    for (const auto& entry : fs::directory_iterator(directory_.path())) fs::remove_all(entry);
    if (!GetParam().earlier_files) return;
    PutDataFile(OldRecord());
    WriteFileBytes(PathOf(kSubmissionFileName), kOldSubmission);
    if (GetParam().hard_links) {
      fs::create_hard_link(PathOf(kDataFileName), PathOf("record.lnk"));
      fs::create_hard_link(PathOf(kSubmissionFileName), PathOf("submission.lnk"));
    }
  }
  ProgramRun Run(std::map<std::string, std::string> crash) const {
    crash.insert(GetParam().settings.begin(), GetParam().settings.end());
    if (crash.count("FULL_DISK") != 0) {
      crash.erase("FULL_DISK");
      crash["LD_PRELOAD"] = std::string(VORN_CRASH_POINTS) + " " + VORN_FULL_DISK;
    }
    return Crashing(crash);
  }
  // Starts a run and types in the first field; then, once the start has made all its calls
  // (counted for the probe), presses F10.
  static testing::AssertionResult StartSave(PtyTerminal& vorn,
                                            const std::function<void()>& before_f10 = {}) {
    if (auto shown = WaitForForm(vorn); !shown) return shown;
    vorn.Send("New");
    if (auto typed = vorn.WaitForText(6, "New"); !typed) return typed;
    if (before_f10) before_f10();
    vorn.Press(Key::kF10);
    return testing::AssertionSuccess();
  }
};

// Nothing written since a file's last sync is linked or renamed into place; what is written in
// place is synced; the directory is synced after the last rename.
std::string UnsyncedCalls(const std::vector<Call>& calls) {
  std::string faults;
  std::map<unsigned long, long> written;  // inode: the last write or cut not yet synced
  long last_rename = 0;
  long directory_synced = 0;
  for (const Call& call : calls) {
    if (call.name == "write" || call.name == "cut") written[call.inode] = call.number;
    if (call.name == "sync") {
      written.erase(call.inode);
      if (call.directory) directory_synced = call.number;
    }
    if ((call.name == "link" || call.name == "rename") && written.count(call.inode) != 0) {
      faults += "call " + std::to_string(call.number) + " puts unsynced bytes in place\n";
    }
    if (call.name == "rename") last_rename = call.number;
  }
  for (const auto& [inode, number] : written) {
    faults += "call " + std::to_string(number) + " is never synced\n";
  }
  if (last_rename != 0 && directory_synced < last_rename) {
    faults += "the directory is not synced after the last rename\n";
  }
  return faults;
}

TEST_P(CrashPointsTest, SaveKilledAtAnyCallLeavesEachFileWholeAndThePairFromOneRun) {
  const SavePath& path = GetParam();
  const std::string log = Log();
  WriteFileBytes(log, "");  // there already: a full disk takes no new file
  Arrange();
  const FileState old_submission = StateOf(kSubmissionFileName);
  long startup_calls = 0;
  FileState old_record;
  FileState new_record;
  FileState new_submission;
  std::vector<Call> calls;
  std::vector<unsigned long> old_inodes;  // of the files as the save finds them
  {
    PtyTerminal probe(Run({{"CRASH_LOG", log}}));
    // Counted before F10: read after it, a save already under way would count as the start.
    ASSERT_TRUE(StartSave(probe, [&] {
      startup_calls = static_cast<long>(ReadCalls(log).size());
      for (const std::string_view name : {kDataFileName, kSubmissionFileName}) {
        struct stat status {};
        if (stat(PathOf(name).c_str(), &status) == 0) old_inodes.push_back(status.st_ino);
      }
    }));
    ASSERT_TRUE(probe.WaitFor("the end of the save", [](const PtyTerminal& shown) {
      return shown.TrimmedRow(1).empty() || shown.Row(1).starts_with(kClosingMessageRow1);
    }));
    probe.Press(Key::kEnter);
    ASSERT_TRUE(probe.WaitForExit());
    EXPECT_EQ(probe.exit_status(), path.submission_made ? 0 : 101) << probe.Dump();
    calls = ReadCalls(log);
    new_record = StateOf(kDataFileName);
    new_submission = StateOf(kSubmissionFileName);
  }
  old_record = path.earlier_files ? FileState{true, OldRecord()} : FileState{true, DefaultRecord()};
  Bytes expected_record = old_record.bytes;
  SetField(expected_record, Field::kStationName,
           "New" + FieldText(old_record.bytes, Field::kStationName));
  EXPECT_TRUE(SameBytes(expected_record, new_record.bytes));
  EXPECT_EQ(new_submission == old_submission, !path.submission_made);
  EXPECT_EQ(UnsyncedCalls(calls), "") << Describe(calls);

  // The calls after which one file is new and the other not yet: those that put either in place.
  long first_landing = 0;
  long last_landing = 0;
  for (const Call& call : calls) {
    const bool renamed = call.name == "rename" &&
                         (NamesFile(call, kDataFileName) || NamesFile(call, kSubmissionFileName));
    const bool in_place =
        (call.name == "write" || call.name == "cut") && call.number > startup_calls &&
        std::find(old_inodes.begin(), old_inodes.end(), call.inode) != old_inodes.end();
    if (renamed || in_place) {
      if (first_landing == 0) first_landing = call.number;
      last_landing = call.number;
    }
  }
  const long total = static_cast<long>(calls.size());
  ASSERT_GT(total, startup_calls) << Describe(calls);

  int points = 0;
  int faults = 0;
  int mixed_in_window = 0;
  std::string report;
  for (long number = startup_calls + 1; number <= total; ++number) {
    for (const char* when : {"before", "after"}) {
      const std::string point = std::string(when) + " call " + std::to_string(number);
      SCOPED_TRACE(point);
      Arrange();
      {
        PtyTerminal vorn(Run({{"CRASH_AT", std::to_string(number)}, {"CRASH_WHEN", when}}));
        ASSERT_TRUE(StartSave(vorn));
        ASSERT_TRUE(vorn.WaitForExit(5s));
        EXPECT_EQ(vorn.exit_status(), 128 + SIGKILL);
      }
      ++points;
      const long done = std::string_view(when) == "before" ? number - 1 : number;
      const FileState record = StateOf(kDataFileName);
      const FileState submission = StateOf(kSubmissionFileName);
      const bool record_new = record == new_record;
      const bool submission_new = submission == new_submission && path.submission_made;
      std::string fault;
      if (!record_new && record != old_record) fault += " record torn";
      if (!submission_new && submission != old_submission) fault += " submission torn";
      const bool in_window = done >= first_landing && done < last_landing;
      if (fault.empty() && path.submission_made && record_new != submission_new) {
        if (in_window) {
          ++mixed_in_window;
        } else {
          fault += " mixed pair";
        }
      }
      // The next run clears what the killed one left.
      {
        PtyTerminal next(Vorn());
        ASSERT_TRUE(WaitForForm(next));
        next.Press(Key::kEsc);
        ASSERT_TRUE(next.WaitForExit());
      }
      if (!HiddenNames().empty()) fault += " hidden file left: " + HiddenNames().front();
      if (!fault.empty()) {
        ++faults;
        report.append(point).append(":").append(fault).append("\n");
      }
    }
  }
  std::printf("%s: %d points, %d faults, %d mixed inside the window\n", path.name, points, faults,
              mixed_in_window);
  EXPECT_EQ(faults, 0) << report << Describe(calls);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CrashPointsTest,
    testing::Values(SavePath{"Careful", true, {}, false, true},
                    SavePath{"CarefulFirstRun", false, {}, false, true},
                    SavePath{"NamedTemporary", true, {{"CRASH_NO_TMPFILE", "1"}}, false, true},
                    SavePath{
                        "NamedTemporaryFirstRun", false, {{"CRASH_NO_TMPFILE", "1"}}, false, true},
                    SavePath{"InPlace", true, {}, true, true},
                    SavePath{"DiskOutOfInodes", true, {{"FULL_DISK", "1"}}, false, true},
                    SavePath{"DiskFull",
                             true,
                             {{"FULL_DISK", "1"}, {"FULL_DISK_FILE", "ADM_VORN.ME"}},
                             false,
                             false}),
    [](const testing::TestParamInfo<SavePath>& info) { return info.param.name; });

}  // namespace

// libFuzzer target for the whole program on the headless backend: any data file (or none) and
// any keys, with breaks, terminations and hang-ups among them. The program always ends (by Esc,
// by F10 and a key, by a signal, or because the keys ran out); vorndat.dat is then as loading
// left it, or holds the record the form held when F10 saved it; ADM_VORN.ME is absent, or is
// exactly that record's submission.
//
// Input: a flags byte (bit 0: a data file exists), for a data file two bytes of its length
// (low first) and its contents, then two bytes per key: a kind and a code.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "app/form_state.h"
#include "app/program_flow.h"
#include "platform/console/headless_backend.h"
#include "platform/input/pc_keys.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/station_model.h"

namespace {

constexpr std::size_t kLongestDataFile = 1300;
using namespace pc_key;

// The keys the form acts on, and the editor's own, tried more often than chance would.
constexpr std::array<std::uint8_t, 12> kLikelyExtended = {
    kUp, kDown, kF10, kF1, kPageUp, kHome, kLeft, kRight, kEnd, kIns, kDel, kCtrlRight};

enum class Ended : std::uint8_t { kKeysRanOut, kExit, kBreak, kTerminate, kHangup };

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
  bool Empty() const { return data_.empty(); }
  std::uint8_t Byte() {
    if (data_.empty()) return 0;
    const std::uint8_t byte = data_.front();
    data_ = data_.subspan(1);
    return byte;
  }
  Bytes Take(std::size_t count) {
    count = std::min(count, data_.size());
    Bytes taken(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(count));
    data_ = data_.subspan(count);
    return taken;
  }

 private:
  std::span<const std::uint8_t> data_;
};

void AddKey(HeadlessBackend& backend, std::uint8_t kind, std::uint8_t code) {
  switch (kind % 8) {
    case 4:
      return backend.AddExtended(code);
    case 5:
    case 6:
      return backend.AddExtended(kLikelyExtended[code % kLikelyExtended.size()]);
    case 7: {
      constexpr std::array<InputEvent, 3> kEvents = {InputEvent::kBreak, InputEvent::kTerminate,
                                                     InputEvent::kHangup};
      return backend.AddEvent(kEvents[code % kEvents.size()]);
    }
    default:
      return backend.AddOrdinary(code);
  }
}

Ended EndingOf(const Ending& ending) {
  switch (ending.exit_code) {
    case 0:
      return Ended::kExit;
    case 255:
      return Ended::kBreak;
    case 143:
      return Ended::kTerminate;
    case 129:
      return Ended::kHangup;
    default:
      FuzzCheckFailed("an exit code that no key or signal gives", __FILE__, __LINE__);
  }
}

Ended Run() {
  try {
    RunVorn();
  } catch (const ProgramEnded& ended) {
    return EndingOf(ended.ending);
  } catch (const ScriptExhausted&) {
    return Ended::kKeysRanOut;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static std::optional<HeadlessBackend> backend;
  backend.emplace();
  const FuzzDirectory directory;
  Reader input({bytes, size});
  const bool data_file = (input.Byte() & 1) != 0;
  Bytes file;
  if (data_file) {
    const std::size_t length = input.Byte() | (std::size_t{input.Byte()} << 8);
    file = input.Take(length % kLongestDataFile);
    WriteFileBytes(FuzzDirectory::Path("vorndat.dat"), file);
  }
  while (!input.Empty()) {
    const std::uint8_t kind = input.Byte();
    AddKey(*backend, kind, input.Byte());
  }

  ResetProgramState(*backend);
  const Ended ended = Run();
  // Only the form's loop sets the last key, and F10 ends it: F10 was the way out.
  const bool saved = Form.LastKey == kF10;
  FUZZ_CHECK(ended != Ended::kExit || saved || Form.LastKey == 27);

  const Bytes loaded = ExpectedFile(file);
  bool data_exists = false;
  const Bytes data_now = ReadFileBytes(FuzzDirectory::Path("vorndat.dat"), &data_exists);
  bool submission_exists = false;
  const Bytes submission = ReadFileBytes(FuzzDirectory::Path("ADM_VORN.ME"), &submission_exists);
  FUZZ_CHECK(data_exists);
  if (!saved) {
    FUZZ_CHECK(data_now == loaded);
    FUZZ_CHECK(!submission_exists);
    return 0;
  }
  Bytes expected_data = StationBytes();
  expected_data.insert(expected_data.end(),
                       loaded.begin() + static_cast<std::ptrdiff_t>(kRecordSize), loaded.end());
  FUZZ_CHECK(data_now == expected_data);
  FUZZ_CHECK(submission_exists && submission == ExpectedSubmission(StationBytes()));
  return 0;
}

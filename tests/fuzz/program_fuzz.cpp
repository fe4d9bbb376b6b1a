// SPDX-License-Identifier: MIT
// libFuzzer target for the whole program on the headless backend: any data file (or none) and
// any keys, typed or pasted, with breaks, terminations, hang-ups and changes of the terminal's
// size among them. At every key wait the terminal's window shows the cursor, and the field being
// edited wherever it fits. The program always ends (by Esc, by F10 and a key, by a signal, or
// because the keys ran out); vorndat.dat is then as loading left it, or holds the record the
// form held when F10 saved it; ADM_VORN.ME is absent, or is exactly that record's submission.
//
// Input: a flags byte (bit 0: a data file exists), for a data file two bytes of its length
// (low first) and its contents, then two bytes per step: a kind and a code; a change of size
// takes two more, its columns and rows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "app/form_state.h"
#include "app/program_flow.h"
#include "console/pc_keys.h"
#include "doubles/headless_backend.h"
#include "fuzz_support.h"
#include "station_model.h"

namespace {

constexpr std::size_t kLongestDataFile = 1300;
using namespace pc_key;

// The keys the form acts on, and the editor's own, tried more often than chance would.
constexpr std::array<std::uint8_t, 12> kLikelyExtended = {
    kUp, kDown, kF10, kF1, kPageUp, kHome, kLeft, kRight, kEnd, kIns, kDel, kCtrlRight};

enum class Ended : std::uint8_t { kKeysRanOut, kExit, kBreak, kTerminate, kHangup };

// Runs at every wait: checks what the terminal shows, then hands the backend the next key or
// event, or nothing, so that the wait ends the run.
class Typist {
 public:
  Typist(HeadlessBackend& backend, Reader& steps) : backend_(backend), steps_(steps) {}

  void AtWait() {
    CheckWindow();
    while (!steps_.Empty()) {
      const std::uint8_t kind = steps_.Byte();
      const std::uint8_t code = steps_.Byte();
      const bool paste_goes_on = pasting_;
      pasting_ = kind % 8 == 3;
      if (AddStep(kind, code, paste_goes_on)) return;
    }
  }

 private:
  // False for a step that is no key or event: a change of the terminal's size.
  bool AddStep(std::uint8_t kind, std::uint8_t code, bool paste_goes_on) {
    switch (kind % 8) {
      case 3:
        backend_.AddOrdinary(code, paste_goes_on ? KeySource::kPasted : KeySource::kPasteBegins);
        return true;
      case 4:
        backend_.AddExtended(code);
        return true;
      case 5:
      case 6:
        backend_.AddExtended(kLikelyExtended[code % kLikelyExtended.size()]);
        return true;
      case 7:
        return AddEvent(code);
      default:
        backend_.AddOrdinary(code);
        return true;
    }
  }

  bool AddEvent(std::uint8_t code) {
    constexpr std::array<InputEvent, 3> kEvents = {InputEvent::kBreak, InputEvent::kTerminate,
                                                   InputEvent::kHangup};
    if (code % 4 < kEvents.size()) {
      backend_.AddEvent(kEvents[code % 4]);
      return true;
    }
    const int columns = steps_.Byte() % 121;
    backend_.SetTerminalSize({columns, steps_.Byte() % 41});
    return false;
  }

  // The window of the screen just shown keeps the cursor in view, and the field with it when
  // the field fits across.
  void CheckWindow() const {
    const ScreenWindow& window = backend_.LastWindow();
    if (!window.usable) return;
    const Screen& screen = backend_.LastShown();
    if (screen.CursorVisible()) FUZZ_CHECK(window.Shows(screen.CursorColumn(), screen.CursorRow()));
    const FieldExtent& field = screen.field;
    if (field.width > 0 && field.width <= window.columns) {
      FUZZ_CHECK(window.Shows(field.column, field.row));
      FUZZ_CHECK(window.Shows(field.column + field.width - 1, field.row));
    }
  }

  HeadlessBackend& backend_;
  Reader& steps_;
  bool pasting_ = false;
};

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
    file = input.Consume(length % kLongestDataFile);
    WriteFileBytes(FuzzDirectory::Path("vorndat.dat"), file);
  }
  ResetProgramState(*backend);
  Typist typist(*backend, input);
  backend->OnWait([&typist](auto) { typist.AtWait(); });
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

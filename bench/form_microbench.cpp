// SPDX-License-Identifier: MIT
// The hot paths inside the program, without a terminal: a pass of the form on the headless
// backend, the output path's renderer on the screens of a recorded session, and the key decoder
// on a long typed session.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/field_table.h"
#include "app/form_display.h"
#include "app/form_state.h"
#include "app/station_record.h"
#include "console/console.h"
#include "console/cp866.h"
#include "console/pc_keys.h"
#include "doubles/headless_backend.h"
#include "input/key_decoder.h"
#include "input/terminal_input.h"
#include "kit/kit_state.h"
#include "kit/screen_writer.h"
#include "support/program_state.h"
#include "terminal/description/glyph_table.h"
#include "terminal/description/terminal_colors.h"
#include "terminal/description/terminfo.h"
#include "terminal/frame/frame_renderer.h"

namespace {

using namespace station_fields;

// A SysOp's record with every field in use, so that every label and value has text to draw.
StationRecord FilledRecord() {
  StationRecord record{};
  auto set = [&record](const RecordField& field, const String255& text) {
    field.SetText(record, text);
  };
  set(kStationName, "Северная звезда BBS"_cp866);
  set(kSysopName, "Иван Петрович Сидоров"_cp866);
  set(kModemPhone, "8123456"_cp866);
  set(kModemHours, "0900180010002200"_cp866);
  set(kVoicePhone, "8765432"_cp866);
  set(kVoiceHours, "0800200011001900"_cp866);
  set(kModemModel, "US Robotics Courier V.Everything"_cp866);
  set(kModemSpeed, "33600"_cp866);
  set(kFtnAddresses, "2:5030/1234, 2:5030/1234.1, 7:1234/56"_cp866);
  set(kBbsSoftware, "Synchronet 3.19 on Debian 12, two nodes, 24h since 1994"_cp866);
  set(kHttpAddress, "http://bbs.example.org/"_cp866);
  set(kFtpAddress, "ftp://ftp.example.org/pub/bbs/"_cp866);
  set(kEmailAddress, "sysop@bbs.example.org"_cp866);
  set(kAboutLine1, "Файлы для DOS и OS/2, эхоконференции по программированию"_cp866);
  set(kAboutLine2, "Работаем круглосуточно, новичкам рады"_cp866);
  set(kAboutLine3, "Звоните!"_cp866);
  return record;
}

// The form as the program leaves it after start-up: the frame drawn, field 1 current.
void StartForm(HeadlessBackend& backend) {
  ResetProgramState(backend);
  Station = FilledRecord();
  InitScreenKit();
  Kit.ClockX = 71;
  Kit.ClockY = 2;
  DrawFormFrame();
  Form.FieldIndex = 1;
}

// What every pass of the form loop draws, and the screen handed to the backend.
void BM_DrawFormFieldsAndShow(benchmark::State& state) {
  HeadlessBackend backend;
  StartForm(backend);
  for (auto _ : state) {
    DrawFormFields();
    backend.Show(Console.screen);
    benchmark::DoNotOptimize(backend.LastShown());
  }
}
BENCHMARK(BM_DrawFormFieldsAndShow);

// A whole pass as Down walks the form: the fields drawn, all 34 loaded and stored, one edited
// until its Down, and the screen shown.
void BM_FormPassWalkingDown(benchmark::State& state) {
  HeadlessBackend backend;
  StartForm(backend);
  for (auto _ : state) {
    backend.AddExtended(pc_key::kDown);
    DrawFormFields();
    RunFieldPass();
    Form.FieldIndex = static_cast<std::int16_t>(Form.FieldIndex % FieldCount + 1);
    backend.Show(Console.screen);
  }
  if (Form.LastKey != pc_key::kDown) state.SkipWithError("the editor did not end with Down");
}
BENCHMARK(BM_FormPassWalkingDown);

// The screens a user's session shows, one at each key wait, as the form draws them: Down to the
// BBS software field, 55 characters typed into it, then Down through all 34 fields.
std::vector<Screen> RecordedScreens() {
  HeadlessBackend backend;
  StartForm(backend);
  std::vector<Screen> screens;
  backend.OnWait(
      [&](std::optional<std::chrono::milliseconds>) { screens.push_back(backend.LastShown()); });
  auto press = [&backend](std::uint8_t scan_code, int times) {
    for (int i = 0; i < times; ++i) {
      backend.AddPause();
      backend.AddExtended(scan_code);
    }
  };
  press(pc_key::kDown, 26);
  for (const char character :
       std::string_view("Synchronet 3.19 on Debian 12, two nodes, 24h since 1994")) {
    backend.AddPause();
    backend.AddOrdinary(static_cast<std::uint8_t>(character));
  }
  press(pc_key::kDown, 34);
  try {
    for (;;) {
      DrawFormFields();
      RunFieldPass();
      Form.FieldIndex = static_cast<std::int16_t>(Form.FieldIndex % FieldCount + 1);
    }
  } catch (const ScriptExhausted&) {
  }
  return screens;
}

// The output path: every recorded screen rendered against the one before it, as the terminal
// backend does at each key wait, after the whole form once. Reports the bytes per screen.
void BM_RenderRecordedSession(benchmark::State& state, const char* type, ColorDepth depth) {
  const std::optional<TerminalCaps> caps = TerminalCapsOf(type);
  if (!caps) {
    state.SkipWithError("no terminfo entry for the terminal type");
    return;
  }
  const std::vector<Screen> screens = RecordedScreens();
  FrameRenderer renderer(*caps, depth, Utf8Glyphs());
  std::string out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    renderer.Forget({});
    out.clear();
    renderer.RenderWithTerminalCursor(screens.front(), out);
    bytes = 0;
    for (std::size_t i = 1; i < screens.size(); ++i) {
      out.clear();
      renderer.RenderWithTerminalCursor(screens[i], out);
      bytes += out.size();
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(screens.size()));
  state.counters["bytes_per_screen"] =
      static_cast<double>(bytes) / static_cast<double>(screens.size() - 1);
  state.counters["screens"] = static_cast<double>(screens.size());
}
BENCHMARK_CAPTURE(BM_RenderRecordedSession, xterm_256color, "xterm-256color", ColorDepth::kSixteen);
BENCHMARK_CAPTURE(BM_RenderRecordedSession, vt100, "vt100", ColorDepth::kMonochrome);

// The whole form onto a terminal that may show anything: startup, resize, resume.
void BM_RenderWholeForm(benchmark::State& state) {
  const std::optional<TerminalCaps> caps = TerminalCapsOf("xterm-256color");
  if (!caps) {
    state.SkipWithError("no terminfo entry for xterm-256color");
    return;
  }
  const Screen screen = RecordedScreens().front();
  FrameRenderer renderer(*caps, ColorDepth::kSixteen, Utf8Glyphs());
  std::string out;
  for (auto _ : state) {
    renderer.Forget({});
    out.clear();
    renderer.RenderWithTerminalCursor(screen, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_RenderWholeForm);

// A session as xterm sends it: text with Russian letters, digits, Down and Up in both cursor
// modes, Home, End, Backspace, Enter and F10, repeated to 64 KiB.
std::vector<std::uint8_t> TypedSession() {
  const std::vector<std::string_view> pieces = {"Synchronet 3.19 on Debian 12",
                                                "\x1b[B",
                                                "Северная звезда",
                                                "\x1bOB",
                                                "8123456",
                                                "0900180010002200",
                                                "\x1b[A",
                                                "\x1b[H",
                                                "\x1b[F",
                                                "\x7f\x7f",
                                                "\r",
                                                "\x1bOA",
                                                "Иван Петрович",
                                                "\x1b[3~",
                                                "\x1b[21~",
                                                "\x1b[1;5C",
                                                "\x1b[2~"};
  std::vector<std::uint8_t> bytes;
  while (bytes.size() < 65536) {
    for (const std::string_view piece : pieces)
      bytes.insert(bytes.end(), piece.begin(), piece.end());
  }
  return bytes;
}

// xterm's own key strings, as its terminfo entry gives them.
KeyMap XtermKeys() {
  const std::vector<TerminfoKey> keys = {
      {"kcuu1", "\x1bOA"}, {"kcud1", "\x1bOB"}, {"kcuf1", "\x1bOC"},  {"kcub1", "\x1bOD"},
      {"khome", "\x1bOH"}, {"kend", "\x1bOF"},  {"kich1", "\x1b[2~"}, {"kdch1", "\x1b[3~"},
      {"kpp", "\x1b[5~"},  {"knp", "\x1b[6~"},  {"kf1", "\x1bOP"},    {"kf10", "\x1b[21~"},
  };
  return KeyMap::Build(keys);
}

// The decoder alone, key after key, as if the whole session had arrived at once.
void BM_DecodeKeyOverTypedSession(benchmark::State& state) {
  const std::vector<std::uint8_t> session = TypedSession();
  const KeyMap map = XtermKeys();
  std::int64_t keys = 0;
  for (auto _ : state) {
    std::span<const std::uint8_t> rest(session);
    while (!rest.empty()) {
      const DecodeResult result = DecodeKey(rest, map, true);
      if (result.outcome == DecodeOutcome::kNeedMore) break;
      keys += result.outcome == DecodeOutcome::kKey ? 1 : 0;
      rest = rest.subspan(result.consumed);
    }
    benchmark::DoNotOptimize(rest);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(session.size()));
  state.SetItemsProcessed(keys);
}
BENCHMARK(BM_DecodeKeyOverTypedSession);

// The input path the terminal backend takes: bytes fed in reads of 64, whole keys into the
// console's key queue, and taken from there.
void BM_TerminalInputOverTypedSession(benchmark::State& state) {
  const std::vector<std::uint8_t> session = TypedSession();
  constexpr std::size_t kRead = 64;
  TerminalInput input(XtermKeys(), TerminalInput::kDefaultEscDelay);
  KeyQueue queue;
  std::int64_t keys = 0;
  // Each round ends on a whole key, so the next begins as the first did.
  for (auto _ : state) {
    const auto now = TerminalInput::Clock::now();
    for (std::size_t at = 0; at < session.size();) {
      const std::size_t end = std::min(at + kRead, session.size());
      at += input.Feed(std::span(session).subspan(at, end - at), now);
      input.Decode(queue, now);
      while (!queue.Empty()) {
        keys += queue.Pop() != 0 ? 1 : 0;
      }
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(session.size()));
  state.SetItemsProcessed(keys);
}
BENCHMARK(BM_TerminalInputOverTypedSession);

}  // namespace

BENCHMARK_MAIN();

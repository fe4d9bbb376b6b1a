// SPDX-License-Identifier: MIT
#include "submission_file.h"

#include <array>

#include "app/station_record.h"
#include "console/console.h"
#include "console/cp866.h"
#include "console/cp866_glyphs.h"
#include "console/dos_files.h"
#include "console/pc_colors.h"
#include "kit/keyboard.h"
#include "kit/kit_state.h"

namespace {

using namespace station_fields;

// Writes the answers in Station as tagged text lines, then tells the user which file to send. Each
// table row pairs a three-character tag with the field whose text follows it, so the table alone
// sets the order of the lines. The message belongs after the save, as it speaks of the file as
// already made.
struct TaggedLine {
  CountedString<3> tag;
  RecordField field;
};

// In the form's order: the BBS software before the FTN addresses.
const std::array<TaggedLine, 16> kTaggedLines{{
    {">N "_cp866, kStationName},
    {">S "_cp866, kSysopName},
    {">M "_cp866, kModemPhone},
    {">T "_cp866, kModemHours},
    {">V "_cp866, kVoicePhone},
    {">W "_cp866, kVoiceHours},
    {">C "_cp866, kModemModel},
    {">L "_cp866, kModemSpeed},
    {">O "_cp866, kBbsSoftware},
    {">F "_cp866, kFtnAddresses},
    {">H "_cp866, kHttpAddress},
    {">A "_cp866, kFtpAddress},
    {">E "_cp866, kEmailAddress},
    {">1 "_cp866, kAboutLine1},
    {">2 "_cp866, kAboutLine2},
    {">3 "_cp866, kAboutLine3},
}};

constexpr int kRuleLength = 78;

}  // namespace

void WriteSubmissionFile() {
  DosFile file;
  CreateTextFile(file, kSubmissionFileName);
  // An empty field still gets its line, holding just the tag; Text caps a damaged length at the
  // field's capacity.
  for (const auto& line : kTaggedLines) WriteTextLine(file, line.tag + line.field.Text(Station));
  CloseFile(file);
}

void ShowSubmissionMessage() {
  ClearScreen();
  WriteLine(
      "Ваша регистрационная форма сформирована. Отошлите файл \"ADM_VORN.ME\" по одному "_cp866);
  WriteLine("из адресов, указанных в файле \"ADM_VORN.TXT\"!"_cp866);
  String255 rule;
  for (int i = 0; i < kRuleLength; ++i) rule.Append(glyph::kLightHorizontal);
  WriteText(rule);
  SetForeground(pc_color::kYellow);
  std::uint8_t key = 0;
  // Holds the message on screen until a key comes, since the closing banner clears the screen
  // next.
  WaitKey(key, Kit.OrdinaryKey);
}

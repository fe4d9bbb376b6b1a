// SPDX-License-Identifier: MIT
#include "dialog_form.h"

#include <algorithm>
#include <array>

#include "app/field_table.h"
#include "app/station_record.h"

namespace {

// How many characters the form lets one type into `field`: all its digit groups together
// (the working times hold 16 digits in a field of 18), or the whole field.
int Length(const RecordField& field) {
  int length = 0;
  for (const FieldRow& row : kFieldTable) {
    if (row.field.offset == field.offset) length += row.Width();
  }
  return length;
}

}  // namespace

// One field per line, in the record's order. A field one cell wider than its text keeps a full
// text in view, as vorn's fields do, up to what the box holds.
std::vector<std::string> DialogForm() {
  namespace field = station_fields;
  constexpr int kWidest = 56;
  struct Line {
    const char* label;
    RecordField field;
  };
  static constexpr std::array<Line, 16> kLines = {{
      {"Station name:", field::kStationName},
      {"SysOp:", field::kSysopName},
      {"Modem phone:", field::kModemPhone},
      {"Modem hours:", field::kModemHours},
      {"Voice phone:", field::kVoicePhone},
      {"Voice hours:", field::kVoiceHours},
      {"Modem model:", field::kModemModel},
      {"Modem speed:", field::kModemSpeed},
      {"FTN addresses:", field::kFtnAddresses},
      {"BBS software:", field::kBbsSoftware},
      {"http:", field::kHttpAddress},
      {"ftp:", field::kFtpAddress},
      {"e-mail:", field::kEmailAddress},
      {"About 1:", field::kAboutLine1},
      {"About 2:", field::kAboutLine2},
      {"About 3:", field::kAboutLine3},
  }};
  std::vector<std::string> arguments = {"dialog", "--form", "BBS registration", "0", "0", "0"};
  for (std::size_t i = 0; i < kLines.size(); ++i) {
    const std::string y = std::to_string(i + 1);
    const int length = Length(kLines[i].field);
    for (const std::string& argument :
         {std::string(kLines[i].label), y, std::string("1"), std::string(), y, std::string("16"),
          std::to_string(std::min(length + 1, kWidest)), std::to_string(length)}) {
      arguments.push_back(argument);
    }
  }
  return arguments;
}

// 9 Downs reach the BBS software field; the digits session moves to the next field with Down
// where vorn moves by itself, and so types three digits fewer.
Profile OtherProfile(const std::string& command) {
  Profile profile;
  profile.name = command == "dialog" ? "dialog" : "other";
  profile.arguments =
      command == "dialog" ? DialogForm() : std::vector<std::string>{"/bin/sh", "-c", command};
  profile.first_label = "Station name:";
  const std::string voice_hours(kVoiceHours.substr(0, 13));
  profile.sessions = {
      TypeText(9),
      TypeRussian(9),
      WalkDown(),
      WalkBetweenTexts(),
      {.name = "digits",
       .setup = Named(VTERM_KEY_DOWN, 2),
       .keys = Joined({Typed(kModemPhone), Named(VTERM_KEY_DOWN, 1), Typed(kModemHours),
                       Named(VTERM_KEY_DOWN, 1), Typed(kVoicePhone), Named(VTERM_KEY_DOWN, 1),
                       Typed(voice_hours)}),
       .shows = {std::string(kModemPhone), std::string(kModemHours), std::string(kVoicePhone),
                 voice_hours}},
  };
  return profile;
}

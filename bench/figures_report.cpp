// SPDX-License-Identifier: MIT
#include "figures_report.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>

#include "pty/pty_program.h"

namespace {

// Prints the measured programs side by side, either as JSON or as a text table, headed by the
// machine and the settings. Both forms walk the medians by position and take the names from the
// first program when comparing, so the programs must list the same figures in the same order. With
// exactly two programs a ratio of the first to the second is added. NaN stands for a missing
// figure throughout and is turned into words only when printed.
std::string Machine() {
  std::string model = "unknown CPU";
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    // The first processor's entry names the model for all; with no such line the text stays
    // "unknown CPU".
    if (line.rfind("model name", 0) == 0) {
      // Skips the colon and the space after it.
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  utsname system{};
  uname(&system);
  return model + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores, " +
         system.sysname + " " + system.release;
}

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (const char character : text) {
    // Without the cast, a byte from 0x80 up would be negative where char is signed and be taken
    // for a control character. As it is, UTF-8 text passes through unchanged.
    const auto code = static_cast<unsigned char>(character);
    if (character == '"' || character == '\\') {
      json += '\\';
      json += character;
    } else if (code < 0x20) {
      std::array<char, 8> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\u%04x", code);
      json += escaped.data();
    } else {
      json += character;
    }
  }
  return json + "\"";
}

std::string Number(double value, int decimals) {
  // JSON has no NaN, so a missing figure is written as null; the text table shows the same word in
  // a program's column.
  if (std::isnan(value)) return "null";
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
  return text.data();
}

// vorn's figure over the other's; none where the other's is zero or missing.
double Ratio(double ours, double theirs) {
  // A NaN in ours needs no test, as it carries through the division.
  return theirs == 0 || std::isnan(theirs) ? NAN : ours / theirs;
}

std::string Settled(const Settings& settings, int versus_rounds) {
  std::ostringstream text;
  text << "TERM=" << settings.term << ", " << settings.columns << " x " << settings.rows << ", "
       << versus_rounds << " round(s), settle " << settings.settle.count() << " ms, idle "
       << settings.idle_seconds << " s";
  return text.str();
}

void PrintJson(const Settings& settings, const std::vector<Measured>& measured) {
  std::cout << "{\n  \"machine\": " << JsonString(Machine())
            << ",\n  \"settings\": {\"term\": " << JsonString(settings.term)
            << ", \"columns\": " << settings.columns << ", \"rows\": " << settings.rows
            << ", \"rounds\": " << settings.rounds << ", \"settle_ms\": " << settings.settle.count()
            << ", \"idle_seconds\": " << settings.idle_seconds << "},\n  \"programs\": {";
  for (std::size_t p = 0; p < measured.size(); ++p) {
    std::cout << (p == 0 ? "\n" : ",\n") << "    " << JsonString(measured[p].name)
              << ": {\n      \"command\": " << JsonString(measured[p].command);
    for (const auto& [name, value] : measured[p].medians) {
      std::cout << ",\n      " << JsonString(name) << ": " << Number(value, 3);
    }
    std::cout << ",\n      \"samples\": {";
    // Empty before the first sample and a comma after it, so the list has no trailing comma, which
    // JSON forbids.
    const char* separator = "";
    // Printable gives the raw terminal bytes a readable form first; JsonString then escapes the
    // quotes and backslashes in that form.
    for (const auto& [name, bytes] : measured[p].samples) {
      std::cout << separator << JsonString(name) << ": " << JsonString(Printable(bytes));
      separator = ", ";
    }
    std::cout << "}\n    }";
  }
  std::cout << "\n  }";
  // The ratio needs a pair: the first program is the numerator, so below 1 means its figure is the
  // smaller.
  if (measured.size() == 2) {
    std::cout << ",\n  \"ratio\": {";
    for (std::size_t i = 0; i < measured[0].medians.size(); ++i) {
      std::cout << (i == 0 ? "\n" : ",\n") << "    " << JsonString(measured[0].medians[i].first)
                << ": "
                << Number(Ratio(measured[0].medians[i].second, measured[1].medians[i].second), 3);
    }
    std::cout << "\n  }";
  }
  std::cout << "\n}\n";
}

void PrintText(const Settings& settings, const std::vector<Measured>& measured) {
  std::printf("%s\n%s\n", Machine().c_str(), Settled(settings, settings.rounds).c_str());
  for (const Measured& program : measured) {
    std::printf("%s: %s\n", program.name.c_str(), program.command.c_str());
  }
  std::printf("\n%-34s", "median over the rounds");
  for (const Measured& program : measured) std::printf("%12s", program.name.c_str());
  if (measured.size() == 2) std::printf("%10s", "ratio");
  std::printf("\n");
  // Reads measured[0], so at least one program must have been measured. A row's index is used for
  // all programs, and a shorter list in one of them would be read past its end.
  for (std::size_t i = 0; i < measured[0].medians.size(); ++i) {
    std::printf("%-34s", measured[0].medians[i].first.c_str());
    for (const Measured& program : measured) {
      std::printf("%12s", Number(program.medians[i].second, 2).c_str());
    }
    if (measured.size() == 2) {
      const double ratio = Ratio(measured[0].medians[i].second, measured[1].medians[i].second);
      // A ratio that cannot be formed shows as a dash here, where the JSON has null.
      std::printf("%10s", std::isnan(ratio) ? "-" : Number(ratio, 2).c_str());
    }
    std::printf("\n");
  }
  std::printf("(latencies: percentiles over every key of every round)\n");
  for (const Measured& program : measured) {
    if (program.samples.empty()) continue;  // a paste's run has no keys of its own
    std::printf("\n%s's bytes (the 10th key of a session, a clock tick of the median size):\n",
                program.name.c_str());
    for (const auto& [name, bytes] : program.samples) {
      // The count is of the raw bytes sent, not of the characters Printable makes of them.
      std::printf("  %-7s %3zu  %s\n", name.c_str(), bytes.size(), Printable(bytes).c_str());
    }
  }
}

}  // namespace

void PrintFigures(const Settings& settings, const std::vector<Measured>& measured) {
  if (settings.json) {
    PrintJson(settings, measured);
  } else {
    PrintText(settings, measured);
  }
}

std::string CommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    // An argument that is empty or holds a space, quote, dollar or backslash is put in single
    // quotes, so its bounds show: dialog, --form, BBS registration reads as dialog --form 'BBS
    // registration'. An empty one appears as '' instead of vanishing.
    const bool plain = !argument.empty() && argument.find_first_of(" \"'$\\") == std::string::npos;
    line += plain ? argument : "'" + argument + "'";
  }
  return line;
}

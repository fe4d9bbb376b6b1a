// SPDX-License-Identifier: MIT
// The printing of a measurement's figures: a table for people or JSON, each program's medians
// side by side with vorn's over the other's, and the machine they were measured on.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bench_options.h"
#include "figures.h"

struct Measured {
  std::string name;
  std::string command;
  Figures medians;
  std::map<std::string, std::string> samples;
};

// As JSON with --json, else as a table.
void PrintFigures(const Settings& settings, const std::vector<Measured>& measured);

// The arguments as one line a shell would take back.
std::string CommandLine(const std::vector<std::string>& arguments);

// SPDX-License-Identifier: MIT
// The terminfo parameter language (%p1%d, %i, %{8}%<%t ... %;), evaluated without a terminal,
// so that the output path can turn any capability into bytes as a pure function.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// `capability` with `params` substituted and padding ("$<5>") left out: one read from terminfo
// has lost its own already, but the substitution can make some (%c of '$' then '<'), which tputs
// would take as padding too. An absent capability (empty) gives an empty string.
std::string ExpandCapability(std::string_view capability, std::initializer_list<int> params = {});

// "$<5>" and "$<2/>" ask tputs for a delay; written raw they would show.
std::string WithoutPadding(std::string_view sequence);

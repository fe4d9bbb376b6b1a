// SPDX-License-Identifier: MIT
// The terminfo parameter language (%p1%d, %i, %{8}%<%t ... %;), evaluated without a terminal,
// so that the output path can turn any capability into bytes as a pure function.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

// `capability` with `params` substituted and padding ("$<5>") left out: one read from terminfo
// has lost its own already, but the substitution can make some (%c of '$' then '<'), which tputs
// would take as padding too. An absent capability (empty) gives an empty string.
std::string ExpandCapability(std::string_view capability, std::initializer_list<int> params = {});

// "$<5>" and "$<2/>" ask tputs for a delay; written raw they would show.
std::string WithoutPadding(std::string_view sequence);

// As ExpandCapability with one parameter, where the entry has the capability; nullopt where not.
std::optional<std::string> ExpandIfPresent(std::string_view capability, int param);

// REP: the character before it, `times` more times. No entry's rep is trusted (it is sent only
// once the terminal has shown it obeys), so it is written here, not read.
std::string RepeatSequence(int times);

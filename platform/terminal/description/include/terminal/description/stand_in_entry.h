// SPDX-License-Identifier: MIT
// The description that stands in for a terminal type this system has none of: the nearest one
// of the type's family, chosen from the names alone, and where the type's own may be found.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>

// The entries that may stand in for `type`, nearest first; empty for a type of no known family.
std::span<const std::string_view> StandInCandidates(std::string_view type);

// The first of StandInCandidates(type) for which `exists` holds, or none.
std::optional<std::string_view> ChooseStandIn(std::string_view type,
                                              const std::function<bool(std::string_view)>& exists);

// The Debian package that holds the description of `type`, or empty where none does.
std::string_view DescriptionPackage(std::string_view type);

// The daemon's command line: "--root", "--socket", "--budget-mb" and "--workers". An option counts
// only when another argument follows it, and its first occurrence counts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelk::service {

std::optional<std::string> option_value(const std::vector<std::string>& args, std::string_view name);

// An unsigned decimal number with at most one leading "+"; none for anything else.
std::optional<uint64_t> parse_count(std::string_view text);

}  // namespace pelk::service

/*
 * Looks options up by a plain scan of the arguments and parses counts strictly, so callers see a
 * missing value and a malformed one alike as none.
 */
#include "daemon/service/serve/startup/options.h"

#include <charconv>

namespace pelk::service {

std::optional<std::string> option_value(const std::vector<std::string>& args, std::string_view name) {
  for (size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == name) return args[i + 1];
  }
  return std::nullopt;
}

std::optional<uint64_t> parse_count(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Overflow shows up in ec, and trailing characters, as in "12x", as an early end.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace pelk::service

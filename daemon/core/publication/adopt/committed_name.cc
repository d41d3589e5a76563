/*
 * Takes a key apart by fixed positions, with no search for separators. committed_name checks the
 * length first, then the fixed characters, then the digits of both slices, and copies them into
 * strings only once everything has passed.
 */
#include "daemon/core/publication/adopt/committed_name.h"

namespace pelk::adopt {
namespace {

bool lower_hex(char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'); }

bool all_lower_hex(std::string_view s) {
  for (char ch : s) {
    if (!lower_hex(ch)) return false;
  }
  return true;
}

bool device_id(std::string_view s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    bool dash_here = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash_here ? s[i] != '-' : !lower_hex(s[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<CommittedName> committed_name(std::string_view text, char kind) {
  // c / 36 / kind / 64: every segment has a fixed length, so the whole has one too.
  if (text.size() != 1 + 1 + 36 + 1 + 1 + 1 + 64) return std::nullopt;
  // With 105 characters assured, these indexes are in range: device at 2 to 37, slash at 38, kind
  // at 39, slash at 40, name at 41 to 104.
  if (text.substr(0, 2) != "c/" || text[38] != '/' || text[39] != kind || text[40] != '/') return std::nullopt;
  std::string_view device = text.substr(2, 36);
  std::string_view name = text.substr(41);
  if (!device_id(device) || !all_lower_hex(name)) return std::nullopt;
  return CommittedName{std::string(device), std::string(name)};
}

}  // namespace pelk::adopt

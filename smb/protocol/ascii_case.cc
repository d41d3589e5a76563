/*
 * Compares lengths first, then folds both sides byte by byte, so "ipc$" equals "IPC$" but not
 * "IPC".
 */
#include "smb/protocol/ascii_case.h"

#include <algorithm>

namespace pelk::smb {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

}  // namespace pelk::smb

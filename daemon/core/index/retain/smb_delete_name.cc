#include "daemon/core/index/retain/smb_delete_name.h"

namespace pelk::retain {
namespace {

constexpr std::string_view kPrefix = ".smbdelete";
constexpr std::string_view kVersionTail = "4.4";
constexpr size_t kLetters = 3;

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

}  // namespace

bool is_smb_delete_name(std::string_view name) {
  if (name.size() < kPrefix.size() + kLetters + 1 || !name.starts_with(kPrefix)) return false;
  // The letter range is the byte range 'A'..'z', so the six punctuation marks between the two
  // alphabets pass too.
  for (size_t i = kPrefix.size(); i < kPrefix.size() + kLetters; ++i) {
    if (name[i] < 'A' || name[i] > 'z') return false;
  }
  std::string_view rest = name.substr(kPrefix.size() + kLetters);
  if (rest.ends_with(kVersionTail)) rest.remove_suffix(kVersionTail.size());
  if (rest.empty()) return false;
  for (char c : rest) {
    if (!is_hex(c)) return false;
  }
  return true;
}

}  // namespace pelk::retain

#include "smb/adapter/backend/names.h"

#include "daemon/core/index/names/name_key.h"
#include "daemon/core/index/winnames/problem.h"
#include "platform/unicode.h"
#include "smb/adapter/link/private_use.h"

namespace pelk::smb::adapter::names {
namespace {

bool has_problem(std::string_view name) { return winname::problem(name).has_value(); }

// Length is set aside because the question is whether the sibling's part brought in the fault, and
// a prefix or suffix can make a name long by itself.
bool problem_free_or_too_long(std::string_view name) {
  auto p = winname::problem(name);
  return !p || p->kind == winname::Problem::Kind::TooLong;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool ends_with(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; }

// Characters of `s` outside the combining marks U+0300..U+036F.
size_t counted_chars(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size();) {
    char32_t c = next_char(s, i);
    if (c < 0x300 || c > 0x36F) ++n;
  }
  return n;
}

}  // namespace

std::string unmap_private_use(std::string_view name) { return from_private_use(name); }

std::string key(std::string_view name) { return pelk::names::fold::key(unmap_private_use(name)); }

bool same_name(std::string_view a, std::string_view b) { return a == b || pelk::names::fold::key(a) == pelk::names::fold::key(b); }

bool saves_through(std::string_view folder_name) {
  std::string_view rest = folder_name;
  // Right-to-left marks may precede the opening bracket and are skipped.
  static constexpr std::string_view kRtl = "\xE2\x80\x8F";
  while (starts_with(rest, kRtl)) rest.remove_prefix(kRtl.size());
  if (starts_with(rest, "(") && ends_with(folder_name, ")")) return true;
  if (starts_with(rest, "\xEF\xBC\x88") && ends_with(folder_name, "\xEF\xBC\x89")) return true;
  const std::string k = key(folder_name);
  return k.size() > 8 && ends_with(k, "auto-save");
}

std::optional<std::string> inherited_from(std::string_view name, std::span<const std::string> candidates) {
  if (auto p = winname::problem(name); p && p->kind == winname::Problem::Kind::TooLong) return std::nullopt;
  const std::string k = key(name);
  static constexpr std::string_view kPrefixes[] = {"", "._", ".", "~$", ".~lock.", "#", ".#"};
  for (const std::string& candidate : candidates) {
    if (!has_problem(candidate)) continue;
    const std::string c = key(candidate);
    std::optional<std::string> s;
    // The part before the last full stop counts as well when it is faulty itself, so "Plan?.tmp"
    // can inherit from "Plan?.docx".
    if (auto dot = c.rfind('.'); dot != std::string::npos) {
      std::string stem = c.substr(0, dot);
      if (has_problem(stem)) s = std::move(stem);
    }
    for (std::string_view prefix : kPrefixes) {
      for (const std::string* part : std::initializer_list<const std::string*>{&c, s ? &*s : nullptr}) {
        if (part == nullptr || part->empty()) continue;
        if (!starts_with(k, prefix)) continue;
        std::string_view after = std::string_view(k).substr(prefix.size());
        if (!starts_with(after, *part)) continue;
        std::string_view rest = after.substr(part->size());
        // An "x" takes the place of the sibling's part. "~$Plan?.docx" leaves "~$x", which is
        // fine, so the fault is inherited; "Plan?.docx:1" leaves "x:1", whose colon is its own
        // fault.
        std::string probe = std::string(prefix) + "x" + std::string(rest);
        if (problem_free_or_too_long(probe)) return candidate;
      }
    }
    // Covers owner files that drop the first letters: "~$an?.docx" matches the end of "Plan?.docx"
    // with "Pl" left over, and up to two characters may be missing. Combining marks are not
    // counted.
    if (k.size() > 2 && starts_with(k, "~$")) {
      std::string_view t = std::string_view(k).substr(2);
      if (ends_with(c, t)) {
        std::string_view before = std::string_view(c).substr(0, c.size() - t.size());
        if (before.empty() || counted_chars(before) < 3) return candidate;
      }
    }
  }
  return std::nullopt;
}

bool is_deletion_name(std::string_view name) {
  static constexpr std::string_view kHead = ".smbdelete";
  // Ten bytes of head, three letters and at least one digit make 14.
  if (name.size() < 14 || !starts_with(name, kHead)) return false;
  for (size_t i = kHead.size(); i < kHead.size() + 3; ++i) {
    const auto b = static_cast<unsigned char>(name[i]);
    if (b < 0x41 || b > 0x7A) return false;
  }
  std::string_view tail = name.substr(kHead.size() + 3);
  if (tail.size() >= 3 && ends_with(tail, "4.4")) tail.remove_suffix(3);
  // Reached when "4.4" was the whole tail, leaving no digits.
  if (tail.empty()) return false;
  for (char ch : tail) {
    const bool hex = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace pelk::smb::adapter::names

/*
 * Maps a role's name to a symbol and a title by comparing a lower-cased copy with the known names.
 * An unknown role shares the member's symbol but keeps its own words as the title.
 */
#include "app/design/labels/role_mark.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace pelk::design {
namespace {

std::string lower(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace

// The view returned points at a string literal, so it outlives the local copy.
std::string_view roleSymbolName(std::string_view role) {
  const std::string r = lower(role);
  if (r == "owner") return "key";
  if (r == "admin") return "shield";
  if (r == "guest") return "eye";
  return "person";
}

std::string roleTitle(std::string_view role) {
  const std::string r = lower(role);
  if (r == "owner") return "Owner";
  if (r == "admin") return "Admin";
  if (r == "member") return "Member";
  if (r == "guest") return "Guest";
  // First letter of each word upper case, the rest lower case.
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(role.data(), int32_t(role.size())));
  // With a null iterator ICU finds the word starts itself.
  u.toTitle(nullptr, icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace pelk::design

#include "daemon/core/index/winnames/problem.h"

#include <cstdio>
#include <vector>

namespace pelk::winname {
namespace {

// Decodes UTF-8; a byte that starts no valid sequence stands for itself.
std::vector<char32_t> decode(std::string_view s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
      out.push_back(c);
      ++i;
      continue;
    }
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<size_t>(len);
  }
  return out;
}

void encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Private-use characters some clients store in place of the characters Windows forbids.
constexpr char32_t kSubstituted[] = {'"', '*', ':', '<', '>', '?', '\\', '|', ' ', '.'};

// The first range maps to control characters by subtraction, the second through the table: U+F022
// is entry 2, a colon.
char32_t unsubstitute(char32_t cp) {
  if (cp >= 0xF001 && cp <= 0xF01F) return cp - 0xF000;
  if (cp >= 0xF020 && cp <= 0xF029) return kSubstituted[cp - 0xF020];
  return cp;
}

bool is_forbidden(char32_t cp) {
  return cp <= 0x1F || cp == 0x7F || cp == '"' || cp == '*' || cp == '/' || cp == ':' || cp == '<' || cp == '>' ||
         cp == '?' || cp == '\\' || cp == '|';
}

}  // namespace

std::string unmapped(std::string_view name) {
  std::string out;
  for (char32_t cp : decode(name)) encode(unsubstitute(cp), out);
  return out;
}

std::string Problem::reason() const {
  switch (kind) {
    case Kind::Empty: return "empty";
    case Kind::Dots: return "dots";
    case Kind::TooLong: return "too_long";
    case Kind::Char: {
      char buf[24];
      // At least four hex digits, so a colon reads "character U+003A". Even eight digits fit the
      // buffer with its terminator.
      std::snprintf(buf, sizeof buf, "character U+%04X", static_cast<unsigned>(character));
      return buf;
    }
    case Kind::TrailingSpace: return "trailing_space";
    case Kind::TrailingDot: return "trailing_dot";
    case Kind::Reserved: return "reserved " + stem;
  }
  return "";
}

std::optional<Problem> problem(std::string_view input) {
  std::string mapped;
  std::string_view name = input;
  std::vector<char32_t> cps = decode(input);
  bool substituted = false;
  for (char32_t cp : cps) substituted = substituted || (cp >= 0xF001 && cp <= 0xF029);
  if (substituted) {
    for (char32_t& cp : cps) {
      cp = unsubstitute(cp);
      encode(cp, mapped);
    }
    name = mapped;
  }
  using K = Problem::Kind;
  if (name.empty()) return Problem{K::Empty};
  if (name == "." || name == "..") return Problem{K::Dots};
  // Must come before the character check, which would refuse the carriage return in these two
  // names.
  if (name == "Icon\r" || name == "._Icon\r") return std::nullopt;
  if (name.size() > 255) return Problem{K::TooLong};
  for (char32_t cp : cps) {
    if (is_forbidden(cp)) return Problem{K::Char, cp};
  }
  if (name.back() == '.') return Problem{K::TrailingDot};
  if (name.back() == ' ') return Problem{K::TrailingSpace};
  // The stem ends at the first dot and loses its trailing spaces, so "nul.tar.gz" and "CON .txt"
  // are both reserved.
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  std::string upper(stem);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return Problem{K::Reserved, 0, upper};
  // Decoded again to count characters, not bytes: the superscript digits 1, 2 and 3 (0xB9, 0xB2,
  // 0xB3) take two bytes each in UTF-8. "COM1" is reserved, while "COM0" and "COM10" pass.
  std::vector<char32_t> stem_cps = decode(upper);
  if (stem_cps.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT"))) {
    char32_t d = stem_cps[3];
    if ((d >= '1' && d <= '9') || d == 0xB9 || d == 0xB2 || d == 0xB3) return Problem{K::Reserved, 0, upper};
  }
  return std::nullopt;
}

}  // namespace pelk::winname

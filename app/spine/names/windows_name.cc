/*
 * Explains and repairs names that break the Windows rules. winname::problem decides what is wrong;
 * the code here words that finding as a sentence or a notice clause, and builds a replacement by
 * editing the name as Unicode scalars. check runs the whole path: find the problem, word it, then
 * append the repair if one exists. Judging and repairing both map private-use characters back
 * first, so they work on the same name. No state is kept between calls.
 */
#include "app/spine/names/windows_name.h"

#include <vector>

#include "platform/unicode.h"

namespace pelk::app::WindowsName {
namespace {

using K = winname::Problem::Kind;

// Splits the text into whole code points, so that later steps can drop or cut a character without
// leaving part of its UTF-8 sequence behind.
std::vector<char32_t> scalars(std::string_view text) {
  std::vector<char32_t> out;
  const std::u16string wide = platform::utf8_to_utf16(text);
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
      // extra step of i skips the second half.
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

std::string text(const std::vector<char32_t>& scalars) {
  std::string out;
  for (char32_t c : scalars) platform::append_utf8(out, c);
  return out;
}

bool forbidden(char32_t c) {
  return c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
         c == '>' || c == '|';
}

// Takes spaces and dots in one loop because removing one can expose the other: "a. ." becomes "a".
void trimTrailingSpacesAndDots(std::vector<char32_t>& name) {
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
}

// The length cap counts UTF-8 bytes, not characters: "é" is one scalar but two bytes.
size_t bytes(const std::vector<char32_t>& name) { return text(name).size(); }

}  // namespace

std::string_view word(Kind kind) {
  switch (kind) {
    case Kind::drive: return "drive name";
    case Kind::file: return "file name";
    case Kind::folder: return "folder name";
  }
  return "name";
}

std::string unmapped(std::string_view name) { return winname::unmapped(name); }

std::optional<winname::Problem> problem(std::string_view name, bool exempt) {
  const std::string plain = winname::unmapped(name);
  // The comparison uses the mapped name, so "Icon" followed by U+F00D counts as "Icon\r" too.
  if (!exempt && (plain == "Icon\r" || plain == "._Icon\r")) return winname::Problem{K::Char, U'\r', {}};
  return winname::problem(plain);
}

std::string sentence(const winname::Problem& problem, Kind kind) {
  const std::string k(word(kind));
  const std::string because = "because Windows can\u2019t open it.";
  switch (problem.kind) {
    case K::Reserved:
      return "\u201C" + problem.stem + "\u201D is a name Windows keeps for itself, so it can\u2019t be a " + k + ".";
    case K::Char:
      // Control characters have no visible form to quote, so they get a wording of their own.
      if (problem.character < 0x20 || problem.character == 0x7F) {
        return "A " + k + " can\u2019t hold an invisible control character, " + because;
      } else {
        std::string c;
        platform::append_utf8(c, problem.character);
        return "\u201C" + c + "\u201D can\u2019t be used in a " + k + ", " + because;
      }
    case K::Empty:
    case K::Dots: return "A " + k + " needs at least one letter or number.";
    case K::TooLong: return "A " + k + " can be up to 255 bytes.";
    case K::TrailingSpace: return "A " + k + " can\u2019t end with a space, " + because;
    case K::TrailingDot: return "A " + k + " can\u2019t end with a dot, " + because;
  }
  return "";
}

std::string reason(const std::optional<winname::Problem>& problem) {
  const std::string unknown = "Windows can\u2019t open that name.";
  if (!problem) return unknown;
  // Worded in the plural and without the comma, unlike the sentence above, because this clause
  // speaks of names in general.
  const std::string because = " because Windows can\u2019t open them.";
  switch (problem->kind) {
    case K::Char:
      if (problem->character < 0x20 || problem->character == 0x7F) {
        return "an invisible control character can\u2019t be used in file names" + because;
      } else {
        std::string c;
        platform::append_utf8(c, problem->character);
        return "\u201C" + c + "\u201D can\u2019t be used in file names" + because;
      }
    case K::Reserved: return "\u201C" + problem->stem + "\u201D is a name Windows keeps for itself.";
    case K::TrailingSpace: return "names can\u2019t end with a space" + because;
    case K::TrailingDot: return "names can\u2019t end with a dot" + because;
    case K::TooLong: return "the name is longer than Windows allows.";
    case K::Empty:
    case K::Dots: return unknown;
  }
  return unknown;
}

// The order of the steps matters: characters are dropped before the ends are trimmed, the reserved
// base is looked for in the trimmed name, and the length is checked last because "-1" adds two
// bytes. "con." plus 251 letters is 255 bytes and grows to 257.
std::optional<std::string> suggestion(std::string_view name) {
  std::vector<char32_t> made;
  for (char32_t c : scalars(winname::unmapped(name))) {
    if (forbidden(c)) continue;
    // Compares with the last character kept, so "a : b" also becomes "a b" once the colon is gone.
    if (c == ' ' && !made.empty() && made.back() == ' ') continue;
    made.push_back(c);
  }
  trimTrailingSpacesAndDots(made);
  if (auto p = problem(text(made), true); p && p->kind == K::Reserved) {
    std::vector<char32_t> base, rest;
    bool dotted = false;
    // The first dot turns dotted on and goes to rest with what follows: "aux.tar.gz" splits into
    // "aux" and ".tar.gz", giving "aux-1.tar.gz".
    for (char32_t c : made) (dotted || c == '.' ? (dotted = true, rest) : base).push_back(c);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    made = base;
    made.push_back('-');
    made.push_back('1');
    made.insert(made.end(), rest.begin(), rest.end());
  }
  if (bytes(made) > 255) {
    std::vector<char32_t> extension;
    size_t dot = made.size();
    for (size_t i = made.size(); i-- > 0;) {
      if (made[i] == '.') {
        dot = i;
        break;
      }
    }
    if (dot < made.size()) {
      extension.assign(made.begin() + static_cast<std::ptrdiff_t>(dot), made.end());
      // The 16 bytes include the dot. A longer extension is not set apart, and the name is then
      // cut simply from its end.
      if (bytes(extension) > 16) extension.clear();
    }
    std::vector<char32_t> before(made.begin(), made.end() - static_cast<std::ptrdiff_t>(extension.size()));
    const size_t extensionBytes = bytes(extension);
    size_t beforeBytes = bytes(before);
    // Stops at 255 bytes in all. With 300 letters and ".mp4", 4 bytes go to the extension and 251
    // letters stay.
    while (!before.empty() && beforeBytes + extensionBytes >= 256) {
      std::string last;
      platform::append_utf8(last, before.back());
      beforeBytes -= last.size();
      before.pop_back();
    }
    // The cut may leave a space or dot just before the extension, or at the very end when there is
    // none.
    trimTrailingSpacesAndDots(before);
    made = before;
    made.insert(made.end(), extension.begin(), extension.end());
  }
  const std::string repaired = text(made);
  // The result is judged again, so a name with nothing left, such as "::", yields no suggestion.
  if (problem(repaired, true)) return std::nullopt;
  return repaired;
}

std::optional<std::string> check(std::string_view name, Kind kind) {
  // Only drive names lose the exemption, so "Icon\r" passes as a file or folder but not as a
  // drive.
  auto found = problem(name, kind != Kind::drive);
  if (!found) return std::nullopt;
  std::string said = sentence(*found, kind);
  auto repaired = suggestion(name);
  if (!repaired || *repaired == name) return said;
  return said + " Try \u201C" + *repaired + "\u201D.";
}

}  // namespace pelk::app::WindowsName

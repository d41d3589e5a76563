#include "smb/protocol/path.h"

#include "platform/unicode.h"
#include "smb/protocol/utf16.h"

namespace pelk::smb {
namespace {

// The check runs on bytes: every refused character is ASCII, and a well-formed UTF-8 sequence
// never holds an ASCII byte.
bool refused_char(unsigned char c) {
  return c < 0x20 || c == '"' || c == '*' || c == '<' || c == '>' || c == '?' || c == '|';
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

SmbResult<std::pair<std::string, std::optional<std::string>>> split_stream(std::string_view c) {
  const size_t colon = c.find(':');
  std::string file(c.substr(0, colon));
  const std::string_view r = colon == std::string_view::npos ? std::string_view() : c.substr(colon + 1);
  if (r.empty()) return Err(SmbError(SmbError::NameInvalid));
  std::string_view stream = r;
  const size_t k = r.rfind(':');
  if (k != std::string_view::npos) {
    const std::string_view type = r.substr(k + 1);
    if (equals_ascii_nocase(type, "$DATA")) {
      if (k == 0) return std::pair{std::move(file), std::optional<std::string>()};
      stream = r.substr(0, k);
    } else if (!type.empty() && type.front() == '$') {
      return Err(SmbError(SmbError::NameInvalid));
    }
  }
  if (stream.front() == '$' || stream.front() == ':' || stream.back() == ':') {
    return Err(SmbError(SmbError::NameInvalid));
  }
  return std::pair{std::move(file), std::optional<std::string>(stream)};
}

SmbResult<SmbPath> SmbPath::from_str(std::string_view text) {
  const SmbError invalid(SmbError::NameInvalid);
  if (!text.empty() && is_separator(text.front())) text.remove_prefix(1);
  if (text.empty()) return SmbPath{};
  if (!platform::is_valid_utf8(text)) return Err(invalid);
  for (char ch : text) {
    if (refused_char(static_cast<unsigned char>(ch))) return Err(invalid);
  }

  size_t last_sep = std::string_view::npos;
  for (size_t i = text.size(); i-- > 0;) {
    if (is_separator(text[i])) {
      last_sep = i;
      break;
    }
  }
  const size_t last_start = last_sep == std::string_view::npos ? 0 : last_sep + 1;
  std::string rest(text);
  SmbPath path;
  if (text.find(':', last_start) != std::string_view::npos) {
    auto split = split_stream(text.substr(last_start));
    if (!split.ok()) return std::move(split).failure();
    rest = std::string(text.substr(0, last_start)) + split->first;
    path.stream = std::move(split->second);
  }
  if (rest.find(':') != std::string::npos) return Err(invalid);
  if (rest.empty()) return path;

  size_t begin = 0;
  while (true) {
    size_t end = begin;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    const std::string_view piece = std::string_view(rest).substr(begin, end - begin);
    if (piece.empty() || piece == "..") return Err(invalid);
    if (piece != ".") path.components.emplace_back(piece);
    if (end == rest.size()) break;
    begin = end + 1;
  }
  return path;
}

SmbResult<SmbPath> SmbPath::from_utf16(std::span<const uint16_t> units) {
  auto text = units_to_utf8_strict(units);
  if (!text) return Err(SmbError(SmbError::NameInvalid));
  return from_str(*text);
}

std::string SmbPath::display_backslash() const {
  std::string out;
  for (size_t i = 0; i < components.size(); ++i) {
    if (i > 0) out += '\\';
    out += components[i];
  }
  if (stream) out += ":" + *stream;
  return out;
}

std::string SmbPath::display() const { return is_root() ? "\\" : display_backslash(); }

}  // namespace pelk::smb

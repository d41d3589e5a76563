/*
 * Reads single values out of JSON text by searching for their keys, and writes JSON literals,
 * Base64 and quoted text for messages. A lookup runs in layers: value_at finds the position after
 * the key's colon, skip_white moves on to the value, and the reader then scans just the form it
 * accepts, answering nullopt (false for a flag) on anything else. Array readers start from
 * bracket_after, which also demands a "[". Nothing is kept between calls, so each lookup scans the
 * text again from its start.
 */
#include "daemon/remote/gateway/json.h"

#include "platform/text.h"
#include "platform/unicode.h"

namespace pelk::gateway {
namespace {

// Decodes the UTF-8 code point at pos; answers it and its length (an ill-formed byte counts as one
// byte that is no white space).
std::pair<char32_t, size_t> code_point_at(std::string_view s, size_t pos) {
  auto b = static_cast<unsigned char>(s[pos]);
  if (b < 0x80) return {b, 1};
  size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  if (len == 0 || pos + len > s.size()) return {0xFFFD, 1};
  // Keeps the payload bits of the lead byte: five, four or three for lengths 2, 3 and 4. For C2
  // A0, 0xC2 & 0x1F is 2, and the loop makes (2 << 6) | 0x20 = 0xA0, the no-break space.
  char32_t cp = b & (0x7F >> len);
  for (size_t i = 1; i < len; i++) {
    auto c = static_cast<unsigned char>(s[pos + i]);
    if ((c & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (c & 0x3F);
  }
  return {cp, len};
}

// The position of the first white-space code point that ends text (the start of its trailing run).
size_t white_tail(std::string_view s) {
  size_t end = s.size();
  while (end > 0) {
    size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4) {
      start--;
    }
    auto [cp, len] = code_point_at(s, start);
    // The decoded code point must reach exactly to end. A stray continuation byte after a complete
    // character decodes shorter than the span and stops the trim.
    if (start + len != end || !platform::is_white_space(cp)) break;
    end = start;
  }
  return end;
}

std::optional<size_t> bracket_after(std::string_view text, std::string_view key) {
  auto at = value_at(text, key);
  if (!at) return std::nullopt;
  size_t p = skip_white(text, *at);
  if (p >= text.size() || text[p] != '[') return std::nullopt;
  return p + 1;
}

}  // namespace

size_t skip_white(std::string_view text, size_t pos) {
  while (pos < text.size()) {
    auto [cp, len] = code_point_at(text, pos);
    if (!platform::is_white_space(cp)) break;
    pos += len;
  }
  return pos;
}

std::string_view trim_white(std::string_view text) {
  size_t start = skip_white(text, 0);
  text.remove_prefix(start);
  return text.substr(0, white_tail(text));
}

std::optional<uint64_t> parse_u64(std::string_view text) {
  return platform::parse_decimal_u64(text);
}

std::optional<size_t> value_at(std::string_view text, std::string_view key) {
  // The quotes on both sides make the match whole: "uploads" is not found inside
  // "uploads_ignored". The key goes in as it stands, so it must be spelled as in the reply's text.
  std::string needle = "\"" + std::string(key) + "\"";
  size_t p = 0;
  while (true) {
    size_t hit = text.find(needle, p);
    if (hit == std::string_view::npos) return std::nullopt;
    size_t q = hit + needle.size();
    size_t r = skip_white(text, q);
    if (r < text.size() && text[r] == ':') return r + 1;
    // A hit without a colon is taken for a string value and passed over. In
    // {"a":"version","version":3} the first hit is followed by a comma, so the second one counts.
    p = q;
  }
}

std::optional<std::string> string_field(std::string_view text, std::string_view key) {
  auto at = value_at(text, key);
  if (!at) return std::nullopt;
  size_t p = skip_white(text, *at);
  if (p >= text.size() || text[p] != '"') return std::nullopt;
  std::string out;
  for (p++; p < text.size(); p++) {
    char c = text[p];
    if (c == '"') return out;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++p >= text.size()) return std::nullopt;
    switch (text[p]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': return std::nullopt;
      default: out += text[p];
    }
  }
  return std::nullopt;
}

std::optional<uint64_t> u64_field(std::string_view text, std::string_view key) {
  auto at = value_at(text, key);
  if (!at) return std::nullopt;
  size_t p = skip_white(text, *at);
  size_t end = p;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') end++;
  // No digit at all, as in -1 or "5", means no number; a run of digits too large for 64 bits is
  // refused by parse_u64.
  if (end == p) return std::nullopt;
  return parse_u64(text.substr(p, end - p));
}

bool flag_field(std::string_view text, std::string_view key) {
  auto at = value_at(text, key);
  if (!at) return false;
  return text.substr(skip_white(text, *at)).starts_with("true");
}

std::optional<std::vector<uint64_t>> u64_array(std::string_view text, std::string_view key) {
  auto open = bracket_after(text, key);
  if (!open) return std::nullopt;
  size_t close = text.find(']', *open);
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view content = text.substr(*open, close - *open);
  std::vector<uint64_t> out;
  // An empty array must be settled here, because the loop would hand its empty piece to parse_u64
  // and refuse it. That same refusal turns away a trailing comma: [1,2,] leaves an empty piece
  // after the second comma.
  if (trim_white(content).empty()) return out;
  while (true) {
    size_t comma = content.find(',');
    auto v = parse_u64(trim_white(content.substr(0, comma)));
    if (!v) return std::nullopt;
    out.push_back(*v);
    if (comma == std::string_view::npos) return out;
    content.remove_prefix(comma + 1);
  }
}

std::optional<std::vector<std::string>> string_array(std::string_view text, std::string_view key) {
  auto open = bracket_after(text, key);
  if (!open) return std::nullopt;
  std::vector<std::string> out;
  size_t p = *open;
  while (true) {
    p = skip_white(text, p);
    if (p >= text.size()) return std::nullopt;
    if (text[p] == ']') return out;
    if (text[p] != '"') return std::nullopt;
    size_t end = text.find('"', p + 1);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view element = text.substr(p + 1, end - p - 1);
    if (element.find('\\') != std::string_view::npos) return std::nullopt;
    out.emplace_back(element);
    p = skip_white(text, end + 1);
    // The comma is optional and at most one is taken: ["x" "y"] reads as two elements, while in
    // ["x",,"y"] the second comma fails the quote test above and refuses the array.
    if (p < text.size() && text[p] == ',') p++;
  }
}

std::optional<std::vector<std::string>> objects_in(std::string_view text, std::string_view key) {
  auto open = bracket_after(text, key);
  if (!open) return std::nullopt;
  std::vector<std::string> out;
  size_t depth = 0, start = 0;
  bool in_string = false;
  // Length of the run of backslashes just before the current character of a string. A quote closes
  // the string only after an even run: in a\\" the two backslashes escape each other, in \" the
  // single one escapes the quote.
  size_t backslashes = 0;
  for (size_t p = *open; p < text.size(); p++) {
    char c = text[p];
    if (in_string) {
      if (c == '"' && backslashes % 2 == 0) in_string = false;
      backslashes = c == '\\' ? backslashes + 1 : 0;
      continue;
    }
    switch (c) {
      case '"': in_string = true; backslashes = 0; break;
      case '{':
        if (depth == 0) start = p;
        depth++;
        break;
      case '}':
        if (depth == 1) {
          out.emplace_back(text.substr(start, p - start + 1));
          depth = 0;
        } else if (depth > 1) {
          depth--;
        }
        break;
      case ']':
        // A "]" at a greater depth belongs to an array inside an object; the one at depth 0 ends
        // the array being read.
        if (depth == 0) return out;
        break;
      default: break;
    }
  }
  return std::nullopt;
}

std::string quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Without the cast, the bytes of multi-byte UTF-8 would be negative where char is signed
        // and be escaped as controls; as it is, they pass through unchanged.
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string base64(std::span<const uint8_t> bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One or two bytes are left and sit at the top of the 24 bits, with zeros below. The last byte
    // of foob gives 0x620000, whose first two groups are 24 and 32, so Yg and then two padding
    // signs.
    uint32_t v = uint32_t{bytes[i]} << 16;
    if (rest == 2) v |= uint32_t{bytes[i + 1]} << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string base64url(std::span<const uint8_t> bytes) {
  std::string out = base64(bytes);
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) {
    if (c == '+') c = '-';
    else if (c == '/') c = '_';
  }
  return out;
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace pelk::gateway

/*
 * Turns the lines of a reply head, fed one at a time, into a status and a list of headers, and
 * parses a length out of a header value. read_head_line fills the HttpHead that find searches
 * later; it stores names in lower case, so find has to be asked in lower case too. declared_length
 * accepts the pointer find returns, null included.
 */
#include "daemon/remote/s3/reply_head.h"

#include <limits>

#include "daemon/remote/s3/text.h"

namespace pelk::s3 {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

const std::string* HttpHead::find(std::string_view lower_name) const {
  for (const auto& [name, value] : headers) {
    if (name == lower_name) return &value;
  }
  return nullptr;
}

HeadLine read_head_line(std::string_view line, HttpHead& head) {
  if (line.starts_with("HTTP/")) {
    head.headers.clear();
    head.status = 0;
    const size_t sp = line.find(' ');
    if (sp != std::string_view::npos) {
      unsigned v = 0;
      // At most three digits are read, so the value stays within 999 and the cast below loses
      // nothing.
      for (size_t i = sp + 1; i < line.size() && i < sp + 4 && line[i] >= '0' && line[i] <= '9'; ++i)
        v = v * 10 + static_cast<unsigned>(line[i] - '0');
      head.status = static_cast<uint16_t>(v);
    }
    return HeadLine::Status;
  }
  if (line == "\r\n" || line == "\n") return HeadLine::End;
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return HeadLine::Other;
  head.headers.emplace_back(lower(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
  return HeadLine::Field;
}

std::optional<uint64_t> declared_length(const std::string* text) {
  if (text == nullptr || !printable_ascii(*text)) return std::nullopt;
  std::string_view s = *text;
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, since unsigned arithmetic would wrap unnoticed. With v at
    // 1844674407370955161 a last digit of 5 gives exactly the maximum and passes, while a 6 is
    // refused.
    if (v > (std::numeric_limits<uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

}  // namespace pelk::s3

// The head of a store's reply, line by line as the transport hands it over, and the length it
// declares. Every name is kept in lower case and every name and value without surrounding white
// space; a status has at most three digits; a declared length is read exactly when it is an
// unsigned 64-bit decimal with at most one leading "+".
#include <charconv>
#include <string>

#include "daemon/remote/s3/reply_head.h"
#include "testing/fuzz.h"

namespace {

using pelk::fuzz::check;

bool white(char c) { return c == ' ' || c == '\t'; }

std::optional<uint64_t> reference_length(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::s3;
  std::string_view text = pelk::fuzz::text(data, size);
  HttpHead head;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    const std::string_view line = text.substr(0, nl == std::string_view::npos ? text.size() : nl + 1);
    text.remove_prefix(line.size());
    const size_t before = head.headers.size();
    const HeadLine kind = read_head_line(line, head);
    check(head.status <= 999, "a status of more than three digits");
    if (kind == HeadLine::End || kind == HeadLine::Other) {
      check(head.headers.size() == before, "a line that is no field changed the fields");
    }
    if (kind == HeadLine::Status) check(head.headers.empty(), "a status line kept the fields before it");
    if (kind == HeadLine::Field) check(head.headers.size() == before + 1, "a field line added no field");
  }
  for (const auto& field : head.headers) {
    const std::string& name = field.first;
    const std::string& value = field.second;
    for (char c : name) check(!(c >= 'A' && c <= 'Z'), "a field name kept an upper-case letter");
    for (const std::string* t : {&name, &value}) {
      if (t->empty()) continue;
      check(!white(t->front()) && !white(t->back()) && t->back() != '\r' && t->back() != '\n',
            "a field kept surrounding white space");
    }
    const bool printable = [&] {
      for (char c : value) {
        if (c != '\t' && (c < ' ' || c > '~')) return false;
      }
      return true;
    }();
    const std::optional<uint64_t> want = printable ? reference_length(value) : std::nullopt;
    check(declared_length(&value) == want, "a declared length read otherwise than its decimal");
    check(head.find(name) != nullptr, "a field's name does not find it");
  }
  check(!declared_length(nullptr), "an absent length was read");
  return 0;
}

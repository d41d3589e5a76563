// Names as clients send them: the first byte chooses UTF-16LE units (from_utf16) or text
// (from_str). Every accepted path holds only allowed components, and its display (with the
// stream's type spelled out, since a stream name may itself end in what reads as a type) parses
// back to the same path.
#include "smb/protocol/path.h"
#include "smb/protocol/utf16.h"
#include "testing/fuzz.h"

namespace {

void check_path(const pelk::smb::SmbPath& p) {
  using pelk::fuzz::check;
  for (const std::string& c : p.components) {
    check(!c.empty() && c != "." && c != "..", "an empty, '.' or '..' component was accepted");
    for (unsigned char ch : c) {
      check(ch >= 0x20 && std::string_view("\\/:\"*<>?|").find(static_cast<char>(ch)) == std::string_view::npos,
            "a component holds a refused character");
    }
  }
  if (p.stream) {
    check(!p.stream->empty() && p.stream->front() != '$' && p.stream->front() != ':' && p.stream->back() != ':',
          "a refused stream name was accepted");
  }
  auto again = pelk::smb::SmbPath::from_str(p.display_backslash() + (p.stream ? ":$DATA" : ""));
  check(again.ok() && *again == p, "a path's display does not parse back to it");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::smb;
  const auto in = pelk::fuzz::split(data, size);
  if (in.selector % 2 == 0) {
    auto units = utf16le_to_units(in.rest.first(in.rest.size() & ~size_t(1)));
    auto p = SmbPath::from_utf16(*units);
    if (p.ok()) check_path(*p);
    (void)utf16le_to_string(in.rest);
  } else {
    auto p = SmbPath::from_str(pelk::fuzz::text(in.rest.data(), in.rest.size()));
    if (p.ok()) check_path(*p);
    (void)utf16le(pelk::fuzz::text(in.rest.data(), in.rest.size()));
  }
  return 0;
}

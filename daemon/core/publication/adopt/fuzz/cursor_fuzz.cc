// The feed cursor as the gateway hands it over. A text is a cursor that writes back as
// "v1.<incarnation>.<seq>" and reads the same, or BadCursor carrying the text.
#include "daemon/core/publication/adopt/cursor.h"
#include "testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::adopt;
  using pelk::fuzz::check;
  const std::string_view text = pelk::fuzz::text(data, size);
  auto at = parse_cursor(text);
  if (!at.ok()) {
    const auto* bad = at.error().as<AdoptError::BadCursor>();
    check(bad != nullptr && bad->text == text, "a text that is no cursor was refused without itself");
    check(!at.error().display().empty(), "a text that is no cursor was refused without a sentence");
    return 0;
  }
  check(text.starts_with("v1."), "a cursor of another version was read");
  const std::string written = format_cursor(at->incarnation, at->seq);
  check(parse_cursor(written).ok() && *parse_cursor(written) == *at, "a cursor does not read back as written");
  return 0;
}

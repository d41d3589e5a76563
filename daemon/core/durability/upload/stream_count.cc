/*
 * Turns the environment setting into a fixed stream count, or into the tuned default when it can't
 * be used.
 */
#include "daemon/core/durability/upload/stream_count.h"

#include <cstdlib>
#include <string>

#include "platform/log.h"
#include "platform/text.h"
#include "platform/unicode.h"

namespace pelk::upload {

StreamCount stream_count(std::optional<std::string_view> value) {
  // Checked first, so bytes that are not UTF-8 reach neither the parser nor the log.
  if (!value || !platform::is_valid_utf8(*value)) return StreamCount{};
  auto n = platform::parse_decimal_u64(platform::trim_white_space(*value));
  if (n && *n >= 1 && *n <= kMostStreams) return StreamCount{*n, true};
  log_line("pelkos: PELKOS_UPLOAD_STREAMS=" + platform::quoted(*value) + " is not 1..=" +
           std::to_string(kMostStreams) + "; tuning the stream count instead");
  return StreamCount{};
}

StreamCount stream_count_from_env() {
  const char* v = std::getenv("PELKOS_UPLOAD_STREAMS");
  // A null pointer must become nullopt, since a string_view can't be built from one.
  return stream_count(v ? std::optional<std::string_view>(v) : std::nullopt);
}

}  // namespace pelk::upload

/*
 * Reads the process id at the front of a scratch file's name and probes that process without
 * sending it a signal. A name that yields no id is reported as not ended.
 */
#include "smb/adapter/recovery/writer_ended.h"

#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/unicode.h"
#include "smb/adapter/recovery/stage_entries.h"

namespace pelk::smb::adapter {

namespace {

// The process id a stem begins with, when it is one.
std::optional<pid_t> writer_of(std::string_view stem) {
  if (!platform::is_valid_utf8(stem)) return std::nullopt;
  std::string_view digits = stem.substr(0, stem.find('-'));
  // from_chars does not accept a leading plus, so it is dropped here.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  int32_t pid = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  // The whole prefix must be digits: "4-0" gives 4, "4x-0" is refused. Zero is refused too, since
  // kill would take it as the caller's process group.
  if (ec != std::errc() || end != digits.data() + digits.size() || pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

}  // namespace

bool writer_ended(std::string_view path) {
  const std::optional<pid_t> pid = writer_of(stem_of(path));
  if (!pid) return false;
  return ::kill(*pid, 0) != 0 && errno != EPERM;
}

}  // namespace pelk::smb::adapter

/*
 * Builds the text "host, date time" that marks a conflicting version. Host name, clock and given
 * device name come in through LabelSources, so a caller can replace the system's own.
 */
#include "smb/adapter/scratch/conflict_label.h"

#include <unistd.h>

#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/device_name.h"
#include "platform/unicode.h"

namespace pelk::smb::adapter {

namespace {

constexpr size_t kHostBuffer = 256;
constexpr std::string_view kLocalSuffix = ".local";

bool system_local_time(std::tm& out) {
  const std::time_t now = std::time(nullptr);
  return ::localtime_r(&now, &out) != nullptr;
}

std::string host_name(const LabelSources& sources) {
  // A given device name wins, and the system is then not asked for its host name.
  if (auto given = platform::givenDeviceName(sources.given_name ? sources.given_name() : nullptr)) return *given;
  char buf[kHostBuffer] = {};
  if (sources.host_name(buf, sizeof buf) != 0) return {};
  // gethostname may leave a cut-off name without a terminator, so the length is bounded by the
  // buffer.
  std::string name = platform::lossy_utf8(std::string_view(buf, ::strnlen(buf, sizeof buf)));
  while (name.ends_with(kLocalSuffix)) name.resize(name.size() - kLocalSuffix.size());
  return name;
}

}  // namespace

LabelSources LabelSources::system() {
  return LabelSources{[](char* buf, size_t len) { return ::gethostname(buf, len); }, system_local_time,
                      [] { return static_cast<const char*>(std::getenv(platform::kDeviceNameVariable)); }};
}

std::string conflict_label(const LabelSources& sources) {
  std::tm t{};
  // Without a local time the label is still made, from zeroed fields: the date part reads
  // 1900-01-00 00.00.00.
  if (!sources.local_time(t)) t = std::tm{};
  return fmt::format("{}, {:04}-{:02}-{:02} {:02}.{:02}.{:02}", host_name(sources), t.tm_year + 1900, t.tm_mon + 1,
                     t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

}  // namespace pelk::smb::adapter

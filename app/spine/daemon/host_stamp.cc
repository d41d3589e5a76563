#include "app/spine/daemon/host_stamp.h"

#include <limits.h>
#include <time.h>
#include <unistd.h>

#include <string_view>

#include "platform/clock.h"
#include "platform/desktop/home_volume.h"
#include "platform/files.h"
#include "platform/text.h"

namespace pelk::app {
namespace {

// The value of PRETTY_HOSTNAME in an environment-style file, its quotes removed.
std::optional<std::string> prettyName(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    constexpr std::string_view key = "PRETTY_HOSTNAME=";
    if (!line.starts_with(key)) continue;
    line.remove_prefix(key.size());
    if (line.size() >= 2 && (line.front() == '"' || line.front() == '\'') && line.back() == line.front()) {
      line = line.substr(1, line.size() - 2);
    }
    std::string_view trimmed = platform::trim_white_space(line);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> localHostName() {
  if (auto info = platform::read_file("/etc/machine-info"); info.ok()) {
    if (auto pretty = prettyName(*info)) return pretty;
  }
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) == 0 && name[0] != '\0') return std::string(name);
  return std::nullopt;
}

std::string hostStampOf(const std::optional<std::string>& hostName, int64_t wallMillis) {
  const std::string host = hostName && !hostName->empty() ? *hostName : desktop::kThisDevice;
  const time_t seconds = static_cast<time_t>(wallMillis / 1000);
  struct tm local {};
  char when[32] = "1970-01-01 00.00.00";
  if (::localtime_r(&seconds, &local)) ::strftime(when, sizeof when, "%Y-%m-%d %H.%M.%S", &local);
  return host + ", " + when;
}

std::string hostStamp() { return hostStampOf(localHostName(), platform::wall_millis()); }

}  // namespace pelk::app

/*
 * Turns a Launch into the settings start-up needs. Whether it has arguments decides the mode, and
 * the mode decides the source and the default of a setting, so `mode_of` stands behind the port,
 * the commit delay, the scratch root and the password. Where a value can be refused, the refusal
 * goes back to the caller as the error text of a Result.
 */
#include "smb/adapter/startup/settings.h"

#include <fmt/format.h>

#include "platform/files.h"
#include "platform/text.h"
#include "platform/unicode.h"
#include "smb/adapter/service/agent_password.h"

namespace pelk::smb::adapter {

Mode mode_of(const Launch& launch) { return launch.args.empty() ? Mode::Agent : Mode::Bench; }

std::optional<std::string> text_setting(const Launch& launch, const char* name) {
  const char* value = launch.environment(name);
  // A value that is not UTF-8 sends the caller down the same path as a missing variable.
  if (value == nullptr || !platform::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

bool switch_on(const Launch& launch, const char* name) { return launch.environment(name) != nullptr; }

Result<uint16_t, std::string> parse_port(std::string_view text) {
  const std::optional<uint64_t> value = platform::parse_decimal_u64(text);
  if (!value) return Err(fmt::format("invalid port {}: not a decimal number", platform::quoted(text)));
  // Checked on the 64-bit value, before the cast: 65536 would otherwise wrap to 0.
  if (*value > 65535) return Err(fmt::format("invalid port {}: above 65535", platform::quoted(text)));
  if (*value < kLowestPort) return Err(std::string("use one unprivileged loopback port"));
  return static_cast<uint16_t>(*value);
}

Result<ListenPort, std::string> service_port(const Launch& launch) {
  if (mode_of(launch) == Mode::Agent) {
    const std::optional<std::string> given = text_setting(launch, "PELK_SMB_PORT");
    if (!given) return ListenPort{launch.agent_port, false};
    PELK_ASSIGN(const uint16_t port, parse_port(*given));
    return ListenPort{port, true};
  }
  const std::string text = launch.args.size() > 1 ? launch.args[1] : std::string(kBenchPort);
  PELK_ASSIGN(const uint16_t port, parse_port(text));
  // Comes after the port is parsed, so the arguments `s.sock x extra` are answered with the
  // invalid port and not with this error.
  if (launch.args.size() > 2) return Err(std::string("use one unprivileged loopback port"));
  return ListenPort{port, true};
}

Result<std::optional<std::chrono::milliseconds>, std::string> bench_commit_delay_setting(const Launch& launch) {
  const std::optional<std::string> text = text_setting(launch, "PELK_SMB_BENCH_COMMIT_DELAY_MS");
  // Agent mode leaves here before parsing, so even a malformed value is no error there.
  if (!text || mode_of(launch) == Mode::Agent) return std::optional<std::chrono::milliseconds>();
  const std::optional<uint64_t> ms = platform::parse_decimal_u64(*text);
  // A count of milliseconds beyond what the duration holds is no delay anyone means.
  if (!ms || *ms > static_cast<uint64_t>(std::chrono::milliseconds::max().count())) {
    return Err(fmt::format("invalid PELK_SMB_BENCH_COMMIT_DELAY_MS {}: not a count of milliseconds",
                           platform::quoted(*text)));
  }
  return std::optional<std::chrono::milliseconds>(std::chrono::milliseconds(static_cast<int64_t>(*ms)));
}

std::optional<std::string> share_setting(const Launch& launch) { return text_setting(launch, "PELK_SMB_SHARE"); }

ScratchChoice scratch_choice(const Launch& launch) {
  // Read directly and not through `text_setting`, so a path that is not UTF-8 still counts.
  if (const char* named = launch.environment("PELK_SMB_SCRATCH")) return ScratchChoice{named, false, false};
  if (mode_of(launch) == Mode::Agent) return ScratchChoice{platform::join(launch.places.support(), "stage"), false, true};
  return ScratchChoice{platform::join(launch.temp_folder, fmt::format("{}{}", kBenchScratchPrefix, launch.pid)), true, false};
}

Result<std::string, std::string> service_password(const Launch& launch) {
  std::string password;
  // A variable that is set but too short ends in the error below; it does not fall back to the
  // password file.
  if (std::optional<std::string> given = text_setting(launch, "PELK_BENCH_SMB_PASSWORD")) {
    password = std::move(*given);
  } else if (mode_of(launch) == Mode::Agent) {
    auto read = agent_password(platform::join(platform::join(launch.places.group(), "smb"), "pass"));
    if (!read.ok()) return Err(std::move(read).error().text);
    password = std::move(read).value();
  } else {
    return Err(std::string("PELK_BENCH_SMB_PASSWORD is not set"));
  }
  if (password.size() < kShortestPassword) {
    return Err(std::string("benchmark password must have at least 16 characters"));
  }
  return password;
}

}  // namespace pelk::smb::adapter

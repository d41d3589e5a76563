// What start-up reads from its command line and environment: the mode, the port, the password,
// the name of the share without a drive, the scratch root and the bench commit delay. The process
// gathers its arguments and environment once (Launch); everything here reads only that, so tests
// give any mix without touching the process's own environment.
//
// Agent mode: no arguments (the login agent). Bench mode: the daemon socket path, then optionally
// the port; a third argument is refused.
//
// Thread-safety: no shared state.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"
#include "platform/result.h"
#include "smb/adapter/service/drive_homes.h"

namespace pelk::smb::adapter {

enum class Mode { Agent, Bench };

inline constexpr uint16_t kAgentPort = 14459;
inline constexpr std::string_view kBenchPort = "14445";
inline constexpr std::string_view kAgentShare = "pelkDrive";
inline constexpr std::string_view kBenchShare = "pelkbench";
inline constexpr std::string_view kBenchScratchPrefix = "pelkos-smb-";
inline constexpr uint16_t kLowestPort = 1024;

// What the program takes from its process, gathered once by main.
struct Launch {
  std::vector<std::string> args;  // without the program's name
  EnvironmentLookup environment = process_environment;
  platform::Places places = platform::Places::from_environment();
  pid_t pid = 0;
  // ${TMPDIR:-/tmp}: where bench mode's scratch root lies.
  std::string temp_folder = "/tmp";
  // The port agent mode prefers after the one it recorded, when PELK_SMB_PORT is unset. Tests give
  // one of their own, so servers they start never meet the real one's.
  uint16_t agent_port = kAgentPort;
};

Mode mode_of(const Launch& launch);

// The variable's value when it is set and UTF-8; none otherwise.
std::optional<std::string> text_setting(const Launch& launch, const char* name);
// Whether the variable is set at all, whatever its value.
bool switch_on(const Launch& launch, const char* name);

// A decimal port with an optional leading "+". Errors: "invalid port {text}: ..." for an empty
// text, another character or a value above 65535; "use one unprivileged loopback port" below 1024.
Result<uint16_t, std::string> parse_port(std::string_view text);
// The port to listen on: exactly `port`, or, when not `exact`, the first free of the port recorded
// last, `port` and any loopback port (listen_port.h).
struct ListenPort {
  uint16_t port = 0;
  bool exact = true;
  bool operator==(const ListenPort&) const = default;
};
// The port of the mode: PELK_SMB_PORT exactly, or else the launch's agent port as the one
// preferred, in agent mode; the second argument or 14445 exactly in bench mode, where an argument
// after the port is refused with "use one unprivileged loopback port".
Result<ListenPort, std::string> service_port(const Launch& launch);

// PELK_SMB_BENCH_COMMIT_DELAY_MS in bench mode, when set; an unparsable value is an error.
Result<std::optional<std::chrono::milliseconds>, std::string> bench_commit_delay_setting(const Launch& launch);

// The share name of the share without a drive when PELK_SMB_SHARE names one.
std::optional<std::string> share_setting(const Launch& launch);

// The scratch root before it is made: PELK_SMB_SCRATCH, or "stage" in the support folder (agent),
// or "pelkos-smb-<pid>" in the temporary folder (bench). `predictable` says the last case: a path
// anyone can compute, which must be our own private folder. `ours` says agent mode's "stage": a
// folder of the private support folder, kept 0700 whoever made it.
struct ScratchChoice {
  std::string path;
  bool predictable = false;
  bool ours = false;
};
ScratchChoice scratch_choice(const Launch& launch);

}  // namespace pelk::smb::adapter

namespace pelk::smb::adapter {

// The SMB user's password: PELK_BENCH_SMB_PASSWORD (both modes), else in agent mode smb/pass in the
// group container (agent_password), else the error "PELK_BENCH_SMB_PASSWORD is not set". Fewer
// than 16 bytes: "benchmark password must have at least 16 characters".
Result<std::string, std::string> service_password(const Launch& launch);

}  // namespace pelk::smb::adapter

// The command line every kill campaign's runner takes: DAEMON DRIVER [KILLS] [SEED] [LARGEST_MIB].
// A seed not given is drawn at random and printed by the runner, so a failing run can be repeated.
//
// Thread-safety: none needed; read once at start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelk::campaign {

struct CampaignArgs {
  std::string daemon_path;  // absolute
  std::string driver_path;  // absolute
  int kills = 200;
  uint64_t seed = 0;
  uint64_t largest = 0;  // bytes
};

// The arguments, or none after the usage line ("usage: {program} DAEMON DRIVER [KILLS] [SEED]
// [LARGEST_MIB]") on standard error when DAEMON or DRIVER is missing.
std::optional<CampaignArgs> campaign_args(int argc, char** argv, const char* program, uint64_t default_largest_mib);

}  // namespace pelk::campaign

/*
 * Turns positional arguments into campaign settings, making both paths absolute so that they hold
 * even if the working directory changes.
 */
#include "tools/campaign/campaign_args.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace pelk::campaign {

std::optional<CampaignArgs> campaign_args(int argc, char** argv, const char* program, uint64_t default_largest_mib) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DAEMON DRIVER [KILLS] [SEED] [LARGEST_MIB]\n", program);
    return std::nullopt;
  }
  CampaignArgs args;
  args.daemon_path = std::filesystem::absolute(argv[1]).string();
  args.driver_path = std::filesystem::absolute(argv[2]).string();
  if (argc > 3) args.kills = std::atoi(argv[3]);
  // A drawn seed has the 32 bits random_device yields; a given one may use all 64.
  args.seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : std::random_device{}();
  // Shifting by 20 turns MiB into bytes: 3 becomes 3145728.
  args.largest = (argc > 5 ? std::strtoull(argv[5], nullptr, 10) : default_largest_mib) << 20;
  return args;
}

}  // namespace pelk::campaign

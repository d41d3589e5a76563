#include "tools/campaign/driver_loop.h"

#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <thread>

#include "smb/adapter/landing/start_landing.h"
#include "smb/adapter/link/daemon.h"
#include "smb/adapter/recovery/reclaim.h"
#include "smb/adapter/recovery/recover_landings.h"
#include "smb/adapter/recovery/sort_shared_stage.h"
#include "smb/adapter/scratch/scratch_pool.h"
#include "tools/campaign/landing_end.h"

namespace pelk::campaign {
namespace {

using namespace smb::adapter;

constexpr uint64_t kSmallest = 1024;

size_t landing_now(Daemon& link) {
  size_t n = 0;
  auto registry = link.landings().lock();  // held for the whole loop, not just its first line
  for (const auto& [file, landings] : *registry) n += landings.size();
  return n;
}

// Whether a file this run made (named "{pid}-...") is still in the folder.
bool own_files_left(const std::string& folder) {
  const std::string mine = std::to_string(::getpid()) + "-";
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (it->path().filename().string().starts_with(mine)) return true;
  }
  return false;
}

}  // namespace

uint64_t save_size(std::mt19937_64& rng, uint64_t largest) {
  if (largest <= kSmallest) return kSmallest;
  std::uniform_real_distribution<double> spread(std::log(double(kSmallest)), std::log(double(largest)));
  return std::clamp<uint64_t>(static_cast<uint64_t>(std::exp(spread(rng))), kSmallest, largest);
}

Result<DriverArgs, std::string> driver_args(int argc, char** argv, const char* program) {
  if (argc < 8) {
    return Err(std::string("usage: ") + program + " SOCKET DRIVE SCRATCH_ROOT SUPPORT LARGEST SEED ID:NAME...");
  }
  DriverArgs args{argv[1], argv[2], argv[3], argv[4], std::strtoull(argv[5], nullptr, 10),
                  std::strtoull(argv[6], nullptr, 10), {}};
  for (int i = 7; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t colon = arg.find(':');
    if (colon == std::string::npos) return Err("not ID:NAME: " + arg);
    args.files.push_back(DriveFile{std::strtoull(arg.substr(0, colon).c_str(), nullptr, 10), arg.substr(colon + 1)});
  }
  return args;
}

void run_driver(const DriverSetup& setup, DriverLines& lines, const SaveOne& save) {
  const SaveParts& parts = setup.parts;
  const std::string folder = parts.pool->folder();
  sort_shared_stage(setup.scratch_root, parts.board);
  const size_t resumed = recover_landings(
      parts, [&lines](const SaveParts& to, std::unique_ptr<Scratch> scratch, std::optional<OpenMark> mark) {
        std::string path = scratch->path();
        tell_end(to.runtime, start_landing(to, std::move(scratch), std::move(mark)), std::move(path), lines);
      });
  const Reclaimed reclaimed = reclaim(folder);
  lines.say(fmt::format("started {} resumed {} reclaimed {} kept {}", ::getpid(), resumed, reclaimed.reclaimed,
                        reclaimed.kept));

  // Keys name a save across every start of the driver: the process id alone is reused over a long
  // campaign, and a later start's save then took an earlier one's landings as its own.
  const uint32_t start_id = std::random_device{}();
  std::atomic<bool> paused{true};
  std::atomic<bool> saving{false};
  std::atomic<bool> idle_said{false};

  std::thread commands([&] {
    for (std::string line; std::getline(std::cin, line);) {
      if (line == "go") {
        idle_said = false;
        paused = false;
      } else if (line == "pause") {
        idle_said = false;
        paused = true;
      }
    }
    std::_Exit(0);  // the campaign is gone
  });
  commands.detach();

  std::thread saver([&] {
    std::mt19937_64 rng(setup.seed ^ (static_cast<uint64_t>(::getpid()) << 32) ^ start_id);
    for (uint64_t n = 0;;) {
      // Saving is raised before paused is read, so an idle report never overlooks a save begun.
      saving = true;
      if (paused || landing_now(*parts.link) >= setup.most_landing) {
        saving = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      const bool made = save(rng, fmt::format("{}.{:08x}-{}", ::getpid(), start_id, n));
      saving = false;
      if (made) {
        ++n;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
  });
  saver.detach();

  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (paused && !saving && !idle_said && landing_now(*parts.link) == 0 && lines.ends_owed() == 0 &&
        !own_files_left(folder)) {
      idle_said = true;
      lines.say("idle");
    }
  }
}

}  // namespace pelk::campaign

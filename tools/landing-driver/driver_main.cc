// pelkos-landing-driver: lands saves on one served drive exactly as the SMB adapter lands a large
// save closed at CLOSE, with no SMB client in the way, so that a campaign can kill it (and the
// daemon) at any moment and check what every restart makes of the saves it acknowledged.
//
// Each start does what pelkos-smb's start-up does for one share over the scratch root: sort the
// shared stage, resume the saves owed in the drive's scratch folder, reclaim what ended runs left.
// Then, while told "go" on standard input, it saves files of the drive one after another (random
// files of the given set, random sizes from 1 KiB to LARGEST, log-uniform, half of them at random
// with their prefix staged early), at most four saves landing at once; "pause" stops new saves,
// and once nothing is landing, every landing's end was said and no file of this run is left in
// the scratch folder, it says "idle". It ends only when killed or when its standard input closes.
//
// Usage: pelkos-landing-driver SOCKET DRIVE SCRATCH_ROOT SUPPORT LARGEST SEED ID:NAME...
// Lines on standard output: "started PID resumed N reclaimed R kept K", then those of one_save.h
// (a resumed save's landing is named by its copy's path: "landed PATH VERSION", "ended PATH") and
// "idle". The adapter's own lines go to standard error.
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <asio/thread_pool.hpp>

#include "platform/files.h"
#include "smb/adapter/board/board.h"
#include "smb/adapter/landing/share_parts.h"
#include "smb/adapter/landing/start_landing.h"
#include "smb/adapter/link/daemon.h"
#include "smb/adapter/link/seen.h"
#include "smb/adapter/opens/opens.h"
#include "smb/adapter/recovery/reclaim.h"
#include "smb/adapter/recovery/recover_landings.h"
#include "smb/adapter/recovery/sort_shared_stage.h"
#include "smb/adapter/scratch/private_files.h"
#include "smb/adapter/scratch/scratch_pool.h"
#include "smb/server/runtime/set_once.h"
#include "tools/landing-driver/driver_lines.h"
#include "tools/landing-driver/one_save.h"

namespace {

using namespace pelk;
using namespace pelk::smb::adapter;
using landing::DriveFile;

constexpr size_t kMostLanding = 4;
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

uint64_t size_between(std::mt19937_64& rng, uint64_t largest) {
  if (largest <= kSmallest) return kSmallest;
  std::uniform_real_distribution<double> spread(std::log(double(kSmallest)), std::log(double(largest)));
  return std::clamp<uint64_t>(static_cast<uint64_t>(std::exp(spread(rng))), kSmallest, largest);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 8) {
    std::fprintf(stderr, "usage: pelkos-landing-driver SOCKET DRIVE SCRATCH_ROOT SUPPORT LARGEST SEED ID:NAME...\n");
    return 2;
  }
  const std::string socket = argv[1];
  const std::string drive = argv[2];
  const std::string scratch_root = argv[3];
  const std::string support = argv[4];
  const uint64_t largest = std::strtoull(argv[5], nullptr, 10);
  const uint64_t seed = std::strtoull(argv[6], nullptr, 10);
  std::vector<DriveFile> files;
  for (int i = 7; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t colon = arg.find(':');
    if (colon == std::string::npos) return std::fprintf(stderr, "not ID:NAME: %s\n", arg.c_str()), 2;
    files.push_back(DriveFile{std::strtoull(arg.substr(0, colon).c_str(), nullptr, 10), arg.substr(colon + 1)});
  }

  // The share of the drive, as start-up stands it up.
  const std::string folder = platform::join(scratch_root, drive.size() > 8 ? drive.substr(drive.size() - 8) : drive);
  if (auto made = make_private_folders(folder); !made) {
    return std::fprintf(stderr, "scratch %s (%s)\n", folder.c_str(), made.error().text.c_str()), 1;
  }
  asio::thread_pool runtime(4);
  auto board = Board::make(platform::join(support, "landings"), runtime.get_executor());
  auto cell = std::make_shared<smb::SetOnce<std::string>>();
  cell->set(drive);
  SaveParts parts{std::make_shared<ScratchPool>(folder, cell), Daemon::make({socket, "work", nullptr, board}),
                  Opens::make(socket, runtime.get_executor()), board, runtime.get_executor()};
  auto seen = std::make_shared<Seen>();

  sort_shared_stage(scratch_root, board);
  // A resumed save is named by its copy's path, which its promise gave.
  landing::DriverLines lines;
  const size_t resumed = recover_landings(
      parts, [&lines](const SaveParts& to, std::unique_ptr<Scratch> scratch, std::optional<OpenMark> mark) {
        std::string path = scratch->path();
        landing::tell_end(to.runtime, start_landing(to, std::move(scratch), std::move(mark)), std::move(path), lines);
      });
  const Reclaimed reclaimed = reclaim(folder);
  lines.say(fmt::format("started {} resumed {} reclaimed {} kept {}", ::getpid(), resumed, reclaimed.reclaimed,
                        reclaimed.kept));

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
    std::mt19937_64 rng(seed ^ (static_cast<uint64_t>(::getpid()) << 32));
    for (uint64_t n = 0;;) {
      // Saving is raised before paused is read, so an idle report never overlooks a save begun.
      saving = true;
      if (paused || landing_now(*parts.link) >= kMostLanding) {
        saving = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      landing::SaveOrder order;
      order.file = files[rng() % files.size()];
      order.size = size_between(rng, largest);
      order.seed = rng();
      order.key = fmt::format("{}-{}", ::getpid(), n);
      order.pre_stage = rng() % 2 == 0;
      const bool made = landing::make_one_save(parts, seen, order, lines);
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

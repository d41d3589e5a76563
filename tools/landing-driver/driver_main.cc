// pelkos-landing-driver: lands saves on one served drive exactly as the SMB adapter lands a large
// save closed at CLOSE, with no SMB client in the way, so that a campaign can kill it (and the
// daemon) at any moment and check what every restart makes of the saves it acknowledged.
//
// Each start resumes and reclaims as pelkos-smb's start-up does (driver_loop.h); then, while told
// "go", it saves files of the drive one after another (random files of the given set, random sizes
// from 1 KiB to LARGEST, log-uniform, half of them at random with their prefix staged early), at
// most four saves landing at once, and says "idle" once paused and settled.
//
// Usage: pelkos-landing-driver SOCKET DRIVE SCRATCH_ROOT SUPPORT LARGEST SEED ID:NAME...
// Lines on standard output: "started PID resumed N reclaimed R kept K", then those of one_save.h
// (a resumed save's landing is named by its copy's path: "landed PATH VERSION", "ended PATH") and
// "idle". The adapter's own lines go to standard error.
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <asio/thread_pool.hpp>

#include "platform/files.h"
#include "smb/adapter/board/board.h"
#include "smb/adapter/landing/share_parts.h"
#include "smb/adapter/link/daemon.h"
#include "smb/adapter/link/seen.h"
#include "smb/adapter/opens/opens.h"
#include "smb/adapter/recovery/drive_folder.h"
#include "smb/adapter/scratch/private_files.h"
#include "smb/adapter/scratch/scratch_pool.h"
#include "smb/server/runtime/set_once.h"
#include "tools/campaign/driver_lines.h"
#include "tools/campaign/driver_loop.h"
#include "tools/landing-driver/one_save.h"

int main(int argc, char** argv) {
  using namespace pelk;
  using namespace pelk::smb::adapter;
  auto args = campaign::driver_args(argc, argv, "pelkos-landing-driver");
  if (!args) return std::fprintf(stderr, "%s\n", args.error().c_str()), 2;
  const std::string& socket = args->socket;
  const std::string& drive = args->drive;
  const std::string& scratch_root = args->scratch_root;
  const std::string& support = args->support;
  const uint64_t largest = args->largest;
  const uint64_t seed = args->seed;
  const std::vector<campaign::DriveFile>& files = args->files;

  // The share of the drive, as start-up stands it up.
  const std::string folder = drive_folder(scratch_root, drive);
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

  campaign::DriverLines lines;
  campaign::run_driver({parts, scratch_root, 4, seed}, lines, [&](std::mt19937_64& rng, const std::string& key) {
    landing::SaveOrder order;
    order.file = files[rng() % files.size()];
    order.size = campaign::save_size(rng, largest);
    order.seed = rng();
    order.key = key;
    order.pre_stage = rng() % 2 == 0;
    return landing::make_one_save(parts, seen, order, lines);
  });
}

// pelkos-file-driver: saves files of one served drive through the SMB adapter's file handles, the
// way the server core drives them for an SMB client (the file harness plays the core), so that a
// campaign can kill the daemon during their CLOSEs and check what became of every save.
//
// Each start resumes and reclaims as pelkos-smb's start-up does (driver_loop.h); then, while told
// "go", it saves files of the given set one after another (random files, random sizes from 1 KiB
// to LARGEST, log-uniform, half of them truncating the file at the open and half written over it
// in place), at most four saves landing at once, and says "idle" once paused and settled.
//
// Usage: pelkos-file-driver SOCKET DRIVE SCRATCH_ROOT SUPPORT LARGEST SEED ID:NAME...
// Lines on standard output: "started PID resumed N reclaimed R kept K", then those of file_save.h
// (a resumed save's landing is named by its copy's path) and "idle". The adapter's own lines go to
// standard error.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/files.h"
#include "smb/adapter/file/file_harness.h"
#include "tools/campaign/driver_lines.h"
#include "tools/campaign/driver_loop.h"
#include "tools/file-driver/file_save.h"

int main(int argc, char** argv) {
  using namespace pelk;
  using namespace pelk::smb::adapter;
  auto args = campaign::driver_args(argc, argv, "pelkos-file-driver");
  if (!args) return std::fprintf(stderr, "%s\n", args.error().c_str()), 2;
  const std::string& scratch_root = args->scratch_root;
  const uint64_t largest = args->largest;
  const uint64_t seed = args->seed;
  const std::vector<campaign::DriveFile>& files = args->files;

  HarnessSetup setup;
  setup.drive_socket = args->socket;
  setup.drive_id = args->drive;
  setup.stage_root = scratch_root;
  setup.board_path = platform::join(args->support, "landings");
  setup.runtime_threads = 4;
  auto harness = FileHarness::start(std::move(setup));
  if (!harness) return std::fprintf(stderr, "the harness did not start: %s\n", harness.error().c_str()), 1;
  FileHarness& h = **harness;

  campaign::DriverLines lines;
  campaign::run_driver({h.parts(), scratch_root, 4, seed}, lines, [&](std::mt19937_64& rng, const std::string& key) {
    file_campaign::FileSaveOrder order;
    order.file = files[rng() % files.size()];
    order.size = campaign::save_size(rng, largest);
    order.seed = rng();
    order.key = key;
    order.truncate = rng() % 2 == 0;
    return file_campaign::make_file_save(h, order, lines);
  });
}

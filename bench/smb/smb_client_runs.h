// What the benches that drive SMB clients share: how many runs and how big a file
// (SMB_BENCH_RUNS, 3; SMB_BENCH_MB, 1024), the figures' arithmetic, running a client command, a
// random file to put, and the save times the impacket script prints. Everything a bench makes in
// temporary folders goes to tmpfs once an OnTmpfs has been made.
//
// Thread-safety: none; benches call these from their one thread.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child_program.h"

namespace pelk::bench_smb {

inline constexpr uint64_t kMiB = 1'048'576;

inline int runs() {
  const char* v = std::getenv("SMB_BENCH_RUNS");
  const int n = v ? std::atoi(v) : 3;
  return n > 0 ? n : 3;
}

// The big file's size in MiB.
inline uint64_t big_mib() {
  const char* v = std::getenv("SMB_BENCH_MB");
  const long n = v ? std::atol(v) : 1024;
  return n > 0 ? static_cast<uint64_t>(n) : 1024;
}

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The value at fraction `p` of the sorted values (0.5 the median).
inline double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

inline double median(std::vector<double> v) { return percentile(std::move(v), 0.5); }

// A command's output (standard error joined) and whether it exited 0.
inline bool shell(const std::string& command, std::string* out = nullptr) {
  pelk::testing::CommandRun run = pelk::testing::run_command(command + " 2>&1");
  if (out) *out = std::move(run.out);
  return run.ok();
}

// `mib` MiB of seeded random bytes at `path`: nothing compresses or repeats.
inline void write_random_file(const std::string& path, uint64_t mib, uint64_t seed) {
  std::ofstream out(path, std::ios::binary);
  std::mt19937_64 rng(seed);
  std::vector<uint64_t> block(kMiB / 8);
  for (uint64_t i = 0; i < mib; ++i) {
    for (auto& w : block) w = rng();
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(kMiB));
  }
}

// The milliseconds of each of `count` sequential saves of `size` bytes the impacket script
// (`script`) made on the share, one per line of its output; none when it failed (`said` then
// holds what it printed). `fresh` makes each save a new file of new bytes instead of the same
// file over again.
inline std::vector<double> impacket_saves(const std::string& script, int port, const std::string& share,
                                          const std::string& user, const std::string& password, int count, int size,
                                          std::string& said, bool fresh = false) {
  std::vector<double> ms;
  if (!shell("/usr/bin/python3 " + script + " " + std::to_string(port) + " " + share + " " + user + " " + password +
                 " " + std::to_string(count) + " " + std::to_string(size) + (fresh ? " fresh" : ""),
             &said))
    return {};
  std::istringstream lines(said);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) ms.push_back(std::stod(line));
  return ms;
}

// Made first, so that every temporary folder made after it lives on tmpfs.
struct OnTmpfs {
  OnTmpfs() { ::setenv("TMPDIR", "/dev/shm", 1); }
};

}  // namespace pelk::bench_smb

// A drive index made once per benchmark program in a temporary folder and filled by one SQL
// script, so each benchmark measures its own work and not the filling.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "daemon/core/index/index.h"
#include "testing/temp_dir.h"

namespace pelk::bench {

// The path of the filled index; the script runs inside one transaction. A failure is printed and
// the benchmarks then run on whatever the index holds.
inline const std::string& filled_index(const char* tag, const char* script) {
  static std::unique_ptr<testing::TempDir> dir;
  static std::string path;
  if (dir) return path;
  dir = std::make_unique<testing::TempDir>(tag);
  path = dir->join("index.sqlite");
  auto ix = index::Index::open(path);
  if (!ix) {
    std::fprintf(stderr, "opening %s: %s\n", path.c_str(), ix.error().display().c_str());
    return path;
  }
  auto done = ix->conn().exec(std::string("BEGIN IMMEDIATE;") + script + "COMMIT;");
  if (!done) std::fprintf(stderr, "filling %s: %s\n", path.c_str(), done.error().message.c_str());
  return path;
}

}  // namespace pelk::bench

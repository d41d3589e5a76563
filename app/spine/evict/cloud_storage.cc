#include "app/spine/evict/cloud_storage.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>

#include <string_view>

namespace pelk::spine {
namespace {

// nftw takes a plain function, and one walk runs at a time per thread.
thread_local uint64_t t_total = 0;

int addAllocated(const char*, const struct stat* st, int type, struct FTW*) {
  if (type == FTW_F && S_ISREG(st->st_mode)) t_total += uint64_t(st->st_blocks) * 512;
  return 0;
}

}  // namespace

uint64_t legacyStorageBytes(const std::string& home) {
  const std::string folder = home + "/Library/CloudStorage";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  uint64_t total = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (!std::string_view(e->d_name).starts_with("pelkOS-")) continue;
    t_total = 0;
    // FTW_PHYS: a link is reported as a link, never followed; unreadable entries are skipped.
    ::nftw((folder + "/" + e->d_name).c_str(), addAllocated, 32, FTW_PHYS);
    total += t_total;
  }
  ::closedir(dir);
  return total;
}

}  // namespace pelk::spine

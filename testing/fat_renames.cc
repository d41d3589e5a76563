#include "testing/fat_renames.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace pelk::testing {
namespace {

// ENOENT when from or the folder that would hold to is missing, as the kernel's lookup answers
// before the file system is asked; else `refusal`.
int looked_up_then_refused(const char* from, const char* to, int refusal) {
  struct stat st {};
  if (::lstat(from, &st) != 0) return -1;
  if (::lstat(platform::folder_of(to).c_str(), &st) != 0) return -1;
  errno = refusal;
  return -1;
}

int no_exclusive_rename(const char* from, const char* to) { return looked_up_then_refused(from, to, EINVAL); }
int no_hard_link(const char* from, const char* to) { return looked_up_then_refused(from, to, EPERM); }

}  // namespace

const platform::RenameCalls& fat_family_renames() {
  static const platform::RenameCalls calls{no_exclusive_rename, no_hard_link};
  return calls;
}

}  // namespace pelk::testing

// A disk unplugged and plugged in again keeps its files, also while another process's mount
// namespace holds a copy of its mount (as the tests that run in namespaces of their own do, beside
// it): the unmount here then ends neither the file system nor its writeback.
#include "testing/loop_disk.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "testing/child_program.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace pelk::testing {
namespace {

std::string mountNamespaceOf(const std::string& pid) {
  std::error_code failed;
  return std::filesystem::read_symlink("/proc/" + pid + "/ns/mnt", failed).string();
}

TEST(MountedDisk, AnUnpluggedDiskComesBackWithItsFilesWhileAnotherNamespaceHoldsItsMount) {
  if (::geteuid() != 0) GTEST_SKIP() << "loop devices and mounts need root";
  TempDir parent("loop-disk");
  MountedDisk disk = MountedDisk::make(MountedDisk::Kind::ext4, parent.path(), "Studio", 32 << 20);
  const std::string file = disk.path() + "/take.txt";
  // Written as a plain write leaves it, in the page cache (no sync of its own).
  { std::ofstream(file) << "the take\n"; }

  const pid_t holder = spawn_program({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sleep", "600"},
                                     {}, parent.path());
  ASSERT_GT(holder, 0);
  // The copy exists once the child runs in a namespace of its own.
  const bool held = eventually([&] {
    const std::string theirs = mountNamespaceOf(std::to_string(holder));
    return !theirs.empty() && theirs != mountNamespaceOf("self");
  });

  if (held) {
    disk.unplug();
    disk.plug_in();
  }
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ASSERT_TRUE(held) << "the holder never had a mount namespace of its own";
  EXPECT_EQ(platform::read_file(file).value_or("(missing)"), "the take\n");
}

}  // namespace
}  // namespace pelk::testing

#include "platform/desktop/internal_disk.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "testing/temp_dir.h"

namespace pelk::desktop {
namespace {

namespace fs = std::filesystem;

// A device tree of the kernel's shape: devices/… holds each disk with its removable flag and its
// partitions, and dev/block/MAJOR:MINOR links to them.
struct Tree {
  testing::TempDir root{"internal-disk"};
  void disk(const std::string& at, const std::string& removable) {
    fs::create_directories(root.path() + "/devices/" + at);
    std::ofstream(root.path() + "/devices/" + at + "/removable") << removable << "\n";
  }
  void partition(const std::string& at) {
    fs::create_directories(root.path() + "/devices/" + at);
    std::ofstream(root.path() + "/devices/" + at + "/partition") << "1\n";
  }
  void link(unsigned maj, unsigned min, const std::string& at) {
    fs::create_directories(root.path() + "/dev/block");
    fs::create_symlink("../../devices/" + at,
                       root.path() + "/dev/block/" + std::to_string(maj) + ":" + std::to_string(min));
  }
};

TEST(InternalDisk, IsADiskThatSaysItIsNotRemovableOffAnyUsbBus) {
  Tree t;
  t.disk("pci0000:00/0000:00:17.0/ata1/host0/block/sda", "0");
  t.partition("pci0000:00/0000:00:17.0/ata1/host0/block/sda/sda2");
  t.link(8, 2, "pci0000:00/0000:00:17.0/ata1/host0/block/sda/sda2");
  t.link(8, 0, "pci0000:00/0000:00:17.0/ata1/host0/block/sda");
  // A stick that says it is fixed still hangs from a USB bus.
  t.disk("pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/block/sdb", "0");
  t.partition("pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/block/sdb/sdb1");
  t.link(8, 17, "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/block/sdb/sdb1");
  // A card reader's card: removable.
  t.disk("platform/mmc0/block/mmcblk0", "1");
  t.partition("platform/mmc0/block/mmcblk0/mmcblk0p1");
  t.link(179, 1, "platform/mmc0/block/mmcblk0/mmcblk0p1");
  // A disk whose flag is not there to read.
  fs::create_directories(t.root.path() + "/devices/virtual/block/loop0");
  t.link(7, 0, "virtual/block/loop0");

  const struct {
    const char* name;
    unsigned maj, min;
    std::optional<bool> internal;
  } cases[] = {
      {"a partition of an internal disk", 8, 2, true},
      {"the internal disk itself", 8, 0, true},
      {"a partition of a USB disk", 8, 17, false},
      {"a removable card", 179, 1, false},
      {"no removable flag", 7, 0, std::nullopt},
      {"a device the tree does not have", 253, 4, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isInternalDisk(makedev(c.maj, c.min), t.root.path()), c.internal) << c.name;
}

}  // namespace
}  // namespace pelk::desktop

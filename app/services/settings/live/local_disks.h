// LocalDisks: the disks of this device that can hold a drive's files, and the one that holds them
// now. Every local disk mounted where a person keeps files is offered, wherever it is mounted ("/",
// "/home", /srv/data, a stick under /run/media); the system's own places (/boot/efi, /var, /run
// and the like) and mounts that are no disk (memory, the kernel's own, software images) are not
// offered and not counted (OfferedMounts says which). Of the others, one is left out (and
// `excluded` said) when it is a network share, is read-only, cannot be written by the person, or
// is NTFS, which this device cannot keep a drive's store on. A disk mounted at several places is
// offered once, at the mount that shows most of it. A disk is named by its label, else its mount
// point's last component; "/" unlabelled is the home volume's name.
//
// Thread-safety: list reads the system through its probe and holds nothing; any thread.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/services/settings/model/disk_choice.h"
#include "platform/volumes.h"

namespace pelk::app::views {

struct LocalDisksProbe {
  platform::VolumeProbe volumes;
  // The label of the volume's file system; none without one. Live: the links of
  // /dev/disk/by-label, else the file system itself read through its source device.
  std::function<std::optional<std::string>(const platform::Volume& volume)> label;
  // Whether the block device is this device's own (neither removable nor on USB); none when the
  // system does not say. Live: /sys/dev/block/<major>:<minor>.
  std::function<std::optional<bool>(dev_t device)> internal;
  // The file system udev found on the block device ("ntfs" for one a fuseblk mount serves); none
  // when unknown. Live: /run/udev/data/b<major>:<minor>.
  std::function<std::optional<std::string>(dev_t device)> udevType;
  // Whether the person can write on a mount: at its mount point, or in a folder of theirs on it
  // (their home, or one at its top); none taken as yes. Live: access(2) as this process.
  std::function<bool(const platform::MountLine& mount)> writable;
  // Whether a folder can be read now (a store on a disk unplugged since cannot). Live: stat.
  std::function<bool(const std::string& folder)> reachable;
  // The name "/" goes by without a label.
  std::function<std::string()> homeName;
  // The folder whose disk stands in when the store's own cannot be read (the shared container).
  std::optional<std::string> container;

  static LocalDisksProbe live(std::optional<std::string> container);
};

struct LocalDisks {
  struct Listing {
    std::vector<DiskChoice> eligible;  // in mount order
    std::optional<DiskChoice> current;
    bool excluded = false;
    bool operator==(const Listing&) const = default;
  };

  // `root`: the folder of the store now (the cache model's root). `current` is the eligible disk
  // holding it (the file system of the mount whose mount point is the longest prefix of it, found
  // by device id), else the one holding the container, else the first internal one; none when no
  // disk fits.
  static Listing list(const std::optional<std::string>& root, const LocalDisksProbe& probe);

  // The listed disk a storage disk the daemon names `daemonName` is: the one named so, else the one
  // whose mount point's last component it is, since the daemon names a disk by its mount point and
  // reads no labels while the list names a labelled disk by its label. None when neither is listed.
  static std::optional<DiskChoice> storageDisk(const Listing& listing, const std::string& daemonName);
};

}  // namespace pelk::app::views

// The disks the storage screen offers: this computer's own disk ("/") and the disks mounted under
// /media/, /run/media/, /mnt/ and /Volumes/, each with its free and total bytes and, for a disk
// that cannot keep files, the sentence saying why; the default disk for a cache root, and the
// folder a reported cache root stands for.
//
// Thread-safety: pure functions over the probe; scanDisks reads the system through it and may run
// on any thread.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/views/firstrun/model/fr_screen.h"
#include "platform/volumes.h"

namespace pelk::app::views::firstrun {

inline constexpr const char* kNetworkShareLine = "Network shares can disappear mid-edit.";
inline constexpr const char* kNtfsLine = "NTFS can't hold offline files.";
inline constexpr const char* kReadOnlyLine = "It's read-only, so nothing can be kept on it.";

// The file-system label of a volume by its device; none without one.
using LabelOf = std::function<std::optional<std::string>(dev_t device)>;
// Whether a local volume's device is one of this computer's own disks.
using InternalOf = std::function<bool(dev_t device)>;

// Every listed disk, this computer's first (the system's own "/" before its other internal
// disks, so the disk the sentences call this device's is the one the system runs from), then by
// name (code-point order of the composed text); an unreadable mount table gives an empty list.
// `rootName` names "/"; another disk is named by its label (`labelOf`), else by the last part of
// its mount path. A disk is this device's when it is "/" or `internalOf` says so; without
// `internalOf` every other disk counts as added.
std::vector<FRDisk> scanDisks(const platform::VolumeProbe& probe, const std::string& rootName,
                              const LabelOf& labelOf = {}, const InternalOf& internalOf = {});

// The usable disk whose id is `root` or the longest prefix of it followed by "/" ("/" holds every
// absolute root); the first of equally long ones; none without one.
std::optional<std::string> defaultDiskFor(const std::vector<FRDisk>& disks, const std::string& root);

// The folder a cache root stands for, as the cache model reports it: one line per drive, "label:
// folder" (a bare folder is taken as it is), of which the first line's folder; `home` when none is
// reported or the first line names no absolute folder.
std::string cacheRootFolder(const std::optional<std::string>& reported, const std::string& home);

}  // namespace pelk::app::views::firstrun

/*
 * Lists the mounted disks that can hold a drive and picks the one to show as current. list()
 * filters the mounted volumes and names the rest, then looks for the disk holding the store's
 * root, then the container's, and falls back on an internal one. Its questions about a device or
 * folder go through the functions of LocalDisksProbe, which live() fills with blkid, udev and stat
 * lookups. No state is kept between calls.
 */
#include "app/views/settings/live/local_disks.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <blkid/blkid.h>

#include <cstdlib>
#include <fstream>
#include <string_view>

#include "platform/desktop/home_volume.h"
#include "platform/desktop/internal_disk.h"

namespace pelk::app::views {
namespace {

// Strictly inside: "/mnt/a" is under "/mnt", while "/mnt", "/mnt/" and "/mntx/a" are not. The size
// test comes first, so the index of the slash stays in range.
bool under(const std::string& path, std::string_view folder) {
  return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// Where a person finds disks: the system's own mounts elsewhere are not theirs to pick.
bool shownAsDisk(const std::string& mountPoint) {
  return mountPoint == "/" || mountPoint == "/home" || under(mountPoint, "/media") || under(mountPoint, "/run/media") ||
         under(mountPoint, "/mnt");
}

// A "fuseblk" volume with no udev reader or no recorded type counts as not NTFS.
bool isNtfs(const platform::Volume& v, const LocalDisksProbe& probe) {
  if (v.fstype == "ntfs" || v.fstype == "ntfs3") return true;
  // The kernel says only "fuseblk" for every file system a FUSE program serves from a disk.
  if (v.fstype == "fuseblk" && probe.udevType) return probe.udevType(v.device) == std::optional<std::string>("ntfs");
  return false;
}

std::string lastComponent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The label wins, then the home volume's name for "/", then the mount folder: "/media/ana/Back"
// without a label is "Back".
std::string nameOf(const platform::Volume& v, const LocalDisksProbe& probe) {
  if (probe.label)
    if (auto label = probe.label(v)) return *label;
  if (v.mount_point == "/") return probe.homeName ? probe.homeName() : desktop::homeVolumeName();
  return lastComponent(v.mount_point);
}

// The name of the listed disk that holds `folder`: the disk whose mount point is the longest
// prefix of it. None when the folder cannot be read or lies on none of them.
std::optional<std::string> diskNameOf(const std::string& folder, const std::vector<platform::Volume>& shown,
                                      const LocalDisksProbe& probe) {
  if (probe.reachable && !probe.reachable(folder)) return std::nullopt;
  auto holding = platform::volume_of(folder, probe.volumes);
  if (!holding) return std::nullopt;
  // If the folder's volume is one that list() left out, such as a separate /var, there is no name,
  // and the caller tries its next source.
  for (const platform::Volume& v : shown)
    if (v.mount_point == holding->mount_point) return nameOf(v, probe);
  return std::nullopt;
}

}  // namespace

// The whole list is searched by shown name before any mount folder is tried, so an exact name
// beats an earlier disk's folder. A disk labelled "Studio" at /media/ana/Back is found for "Back"
// only in the second pass.
std::optional<DiskChoice> LocalDisks::storageDisk(const Listing& listing, const std::string& daemonName) {
  for (const DiskChoice& d : listing.eligible)
    if (d.name == daemonName) return d;
  for (const DiskChoice& d : listing.eligible)
    if (d.path && lastComponent(*d.path) == daemonName) return d;
  return std::nullopt;
}

LocalDisks::Listing LocalDisks::list(const std::optional<std::string>& root, const LocalDisksProbe& probe) {
  Listing out;
  auto volumes = platform::mounted_volumes(probe.volumes);
  if (!volumes) return out;
  std::vector<platform::Volume> shown;
  for (const platform::Volume& v : *volumes) {
    // Skipped before `excluded` can be set: a system mount such as /boot never counts as a disk
    // that was turned down.
    if (!shownAsDisk(v.mount_point)) continue;
    const bool blockDevice = v.source.rfind("/dev/", 0) == 0 && !platform::is_network_type(v.fstype);
    if (!blockDevice || v.read_only || isNtfs(v, probe)) {
      out.excluded = true;
      continue;
    }
    shown.push_back(v);
    DiskChoice d;
    d.name = nameOf(v, probe);
    d.free = v.free_bytes;
    // An unknown answer counts as not internal, which also keeps the disk out of the last fallback
    // below.
    d.isInternal = probe.internal ? probe.internal(v.device).value_or(false) : false;
    d.connected = true;
    d.total = v.total_bytes;
    d.path = v.mount_point;
    out.eligible.push_back(std::move(d));
  }
  std::optional<std::string> name;
  if (root) name = diskNameOf(*root, shown, probe);
  // Also tried when a root was given but lies on no listed disk.
  if (!name && probe.container) name = diskNameOf(*probe.container, shown, probe);
  if (name)
    for (const DiskChoice& d : out.eligible)
      if (d.name == *name) {
        out.current = d;
        return out;
      }
  // The first internal disk in mount order; with none, `current` stays unset.
  for (const DiskChoice& d : out.eligible)
    if (d.isInternal) {
      out.current = d;
      break;
    }
  return out;
}

LocalDisksProbe LocalDisksProbe::live(std::optional<std::string> container) {
  LocalDisksProbe p;
  p.volumes = platform::VolumeProbe::live();
  p.label = [](const platform::Volume& v) -> std::optional<std::string> {
    if (auto linked = desktop::deviceLabel(v.device, "/dev/disk/by-label")) return linked;
    // blkid hands over an allocated string, so it is copied and then freed here.
    char* label = blkid_get_tag_value(nullptr, "LABEL", v.source.c_str());
    if (!label) return std::nullopt;
    std::string out = label;
    ::free(label);
    if (out.empty()) return std::nullopt;
    return out;
  };
  p.internal = [](dev_t device) { return desktop::isInternalDisk(device); };
  p.udevType = [](dev_t device) -> std::optional<std::string> {
    // udev keeps one record per block device, named by its numbers: 8:1 is read from "b8:1". A
    // missing record skips the loop and gives none.
    std::ifstream in("/run/udev/data/b" + std::to_string(major(device)) + ":" + std::to_string(minor(device)));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("E:ID_FS_TYPE=", 0) == 0) return line.substr(13);
    return std::nullopt;
  };
  p.reachable = [](const std::string& folder) {
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0;
  };
  p.homeName = [] { return desktop::homeVolumeName(); };
  p.container = std::move(container);
  return p;
}

}  // namespace pelk::app::views

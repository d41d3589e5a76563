#include "app/services/settings/live/local_disks.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <blkid/blkid.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

#include "app/services/settings/live/offered_mounts.h"
#include "platform/desktop/home_volume.h"
#include "platform/desktop/internal_disk.h"

namespace pelk::app::views {
namespace {

bool isNtfs(const platform::MountLine& line, const LocalDisksProbe& probe) {
  if (line.fstype == "ntfs" || line.fstype == "ntfs3") return true;
  // The kernel says only "fuseblk" for every file system a FUSE program serves from a disk.
  if (line.fstype == "fuseblk" && probe.udevType)
    return probe.udevType(OfferedMounts::deviceOf(line)) == std::optional<std::string>("ntfs");
  return false;
}

std::string lastComponent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string nameOf(const platform::Volume& v, const LocalDisksProbe& probe) {
  if (probe.label)
    if (auto label = probe.label(v)) return *label;
  if (v.mount_point == "/") return probe.homeName ? probe.homeName() : desktop::homeVolumeName();
  return lastComponent(v.mount_point);
}

}  // namespace

std::optional<DiskChoice> LocalDisks::storageDisk(const Listing& listing, const std::string& daemonName) {
  for (const DiskChoice& d : listing.eligible)
    if (d.name == daemonName) return d;
  for (const DiskChoice& d : listing.eligible)
    if (d.path && lastComponent(*d.path) == daemonName) return d;
  return std::nullopt;
}

LocalDisks::Listing LocalDisks::list(const std::optional<std::string>& root, const LocalDisksProbe& probe) {
  Listing out;
  if (!probe.volumes.mountinfo) return out;
  auto text = probe.volumes.mountinfo();
  if (!text) return out;
  const std::vector<platform::MountLine> lines = platform::parse_mountinfo(*text);
  const OfferedMounts::Choice chosen = OfferedMounts::choose(
      lines, probe.writable, [&](const platform::MountLine& line) { return isNtfs(line, probe); });
  out.excluded = chosen.excluded;
  // The device each eligible disk stands for, beside it.
  std::vector<dev_t> devices;
  for (size_t at : chosen.offered) {
    const platform::MountLine& line = lines[at];
    auto capacity = probe.volumes.capacity(line.mount_point);
    if (!capacity) continue;
    auto device = probe.volumes.device(line.mount_point);
    if (!device) continue;
    platform::Volume v;
    v.mount_point = line.mount_point;
    v.source = line.source;
    v.fstype = line.fstype;
    v.kind = platform::kind_of(line.fstype);
    v.device = *device;
    v.local = true;
    v.boot = line.mount_point == "/";
    v.total_bytes = capacity->total_bytes;
    v.free_bytes = capacity->free_bytes;
    DiskChoice d;
    d.name = nameOf(v, probe);
    d.free = v.free_bytes;
    d.isInternal = probe.internal ? probe.internal(v.device).value_or(false) : false;
    d.connected = true;
    d.total = v.total_bytes;
    d.path = v.mount_point;
    out.eligible.push_back(std::move(d));
    devices.push_back(OfferedMounts::deviceOf(line));
  }
  // The disk holding a folder is the one whose file system the mount holding it belongs to, found
  // by device: the folder may sit under a second mount of that disk (a bind mount, the same
  // subvolume mounted again), and two disks may carry one label.
  const auto diskHolding = [&](const std::string& given) -> std::optional<DiskChoice> {
    if (probe.reachable && !probe.reachable(given)) return std::nullopt;
    // Links would make a prefix match name the wrong mount.
    std::string folder = given;
    if (char* real = ::realpath(given.c_str(), nullptr)) {
      folder = real;
      ::free(real);
    }
    auto line = OfferedMounts::holding(folder, lines);
    if (!line) return std::nullopt;
    const dev_t device = OfferedMounts::deviceOf(lines[*line]);
    for (size_t i = 0; i < devices.size(); ++i)
      if (devices[i] == device) return out.eligible[i];
    return std::nullopt;
  };
  if (root) out.current = diskHolding(*root);
  if (!out.current && probe.container) out.current = diskHolding(*probe.container);
  if (out.current) return out;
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
    char* label = blkid_get_tag_value(nullptr, "LABEL", v.source.c_str());
    if (!label) return std::nullopt;
    std::string out = label;
    ::free(label);
    if (out.empty()) return std::nullopt;
    return out;
  };
  p.internal = [](dev_t device) { return desktop::isInternalDisk(device); };
  p.udevType = [](dev_t device) -> std::optional<std::string> {
    std::ifstream in("/run/udev/data/b" + std::to_string(major(device)) + ":" + std::to_string(minor(device)));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("E:ID_FS_TYPE=", 0) == 0) return line.substr(13);
    return std::nullopt;
  };
  p.writable = [](const platform::MountLine& line) {
    const char* mp = line.mount_point.c_str();
    // A read-only file system answers EROFS here and for every folder on it.
    if (::access(mp, W_OK) == 0) return true;
    struct stat top {};
    if (::stat(mp, &top) != 0) return false;
    const auto ours = [&](const struct stat& st) {
      return S_ISDIR(st.st_mode) && st.st_dev == top.st_dev && st.st_uid == ::geteuid();
    };
    if (const char* home = std::getenv("HOME")) {
      struct stat st {};
      if (::stat(home, &st) == 0 && ours(st) && ::access(home, W_OK) == 0) return true;
    }
    // A shared disk often has a folder per person at its top, the disk itself the system's.
    DIR* dir = ::opendir(mp);
    if (!dir) return false;
    bool found = false;
    int seen = 0;
    // Bounded: a disk's top holding thousands of entries is not searched through.
    while (const dirent* entry = ::readdir(dir)) {
      if (++seen > 512) break;
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      struct stat st {};
      if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !ours(st)) continue;
      if (::faccessat(::dirfd(dir), entry->d_name, W_OK, AT_EACCESS) == 0) {
        found = true;
        break;
      }
    }
    ::closedir(dir);
    return found;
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

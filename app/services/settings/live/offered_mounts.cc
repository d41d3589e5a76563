#include "app/services/settings/live/offered_mounts.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <map>
#include <utility>

namespace pelk::app::views::OfferedMounts {
namespace {

bool atOrUnder(const std::string& path, std::string_view folder) {
  if (path.compare(0, folder.size(), folder) != 0) return false;
  return path.size() == folder.size() || path[folder.size()] == '/';
}


}  // namespace

Origin originOf(std::string_view t) {
  if (platform::is_network_type(t)) return Origin::network;
  // FUSE programs that serve another computer's files.
  for (std::string_view net : {"fuse.sshfs", "fuse.gvfsd-fuse", "fuse.rclone", "fuse.s3fs", "fuse.curlftpfs",
                               "fuse.davfs", "fuse.glusterfs", "fuse.cephfs", "davfs", "ncpfs", "lustre", "smb"})
    if (t == net) return Origin::network;
  // A FUSE program serving a disk says only "fuseblk"; any other FUSE type is a program's own view
  // (a portal, an archive, a union of folders), not a disk of its own.
  if (t == "fuseblk") return Origin::disk;
  if (t == "fuse" || t.starts_with("fuse.")) return Origin::notADisk;
  // Memory (gone at the next start), the kernel's own tables, and software images that are
  // read-only by their nature (a snap's squashfs, an erofs image, an overlay's layers).
  for (std::string_view virt : {"tmpfs", "ramfs", "proc", "sysfs", "devtmpfs", "devpts", "overlay", "squashfs",
                                "erofs", "autofs", "cgroup", "cgroup2", "bpf", "tracefs", "debugfs", "securityfs",
                                "pstore", "efivarfs", "mqueue", "hugetlbfs", "configfs", "fusectl", "binfmt_misc",
                                "nsfs", "rpc_pipefs", "selinuxfs", "nfsd", "devfs"})
    if (t == virt) return Origin::notADisk;
  return Origin::disk;
}

bool systemPlace(const std::string& mp) {
  if (mp == "/") return false;
  // Disks a desktop mounts for the person live under /run/media; the rest of /run is the run-time
  // tree (a user's session files, the system's sockets, the portals' views).
  if (atOrUnder(mp, "/run/media")) return false;
  // Boot loader and kernels (/boot, /boot/efi, /efi); the installed system and its software
  // (/usr, /snap); the system's variable state, logs and caches (/var and everything under it);
  // the run-time tree and scratch space (/run, /tmp); the kernel's own trees (/proc, /sys, /dev).
  for (std::string_view place : {"/boot", "/efi", "/usr", "/snap", "/var", "/run", "/tmp", "/proc", "/sys", "/dev"})
    if (atOrUnder(mp, place)) return true;
  return false;
}

bool mountedReadOnly(const platform::MountLine& line) {
  return platform::mount_option_set(line.options, "ro") || platform::mount_option_set(line.super_options, "ro");
}

dev_t deviceOf(const platform::MountLine& line) { return makedev(line.major, line.minor); }

Choice choose(const std::vector<platform::MountLine>& lines,
              const std::function<bool(const platform::MountLine&)>& writable,
              const std::function<bool(const platform::MountLine&)>& refused) {
  Choice out;
  // Per device, in the order its first mount appears: the best usable mount so far.
  std::vector<dev_t> order;
  std::map<dev_t, std::optional<size_t>> best;
  for (size_t i = 0; i < lines.size(); ++i) {
    const platform::MountLine& line = lines[i];
    if (systemPlace(line.mount_point)) continue;
    const Origin origin = originOf(line.fstype);
    if (origin == Origin::notADisk) continue;
    const dev_t device = deviceOf(line);
    auto [at, fresh] = best.try_emplace(device);
    if (fresh) order.push_back(device);
    const bool usable = origin == Origin::disk && !mountedReadOnly(line) && !(refused && refused(line)) &&
                        (!writable || writable(line));
    if (!usable) continue;
    std::optional<size_t>& kept = at->second;
    const auto generality = [&](size_t k) {
      return std::pair(lines[k].root.size(), lines[k].mount_point.size());
    };
    if (!kept || generality(i) < generality(*kept)) kept = i;
  }
  for (dev_t device : order) {
    if (const std::optional<size_t>& kept = best[device]) {
      out.offered.push_back(*kept);
    } else {
      out.excluded = true;
    }
  }
  // In the order of the lines, whichever mount of a disk was kept.
  std::sort(out.offered.begin(), out.offered.end());
  return out;
}

std::optional<size_t> holding(const std::string& folder, const std::vector<platform::MountLine>& lines) {
  std::optional<size_t> best;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& mp = lines[i].mount_point;
    if (!atOrUnder(folder, mp) && mp != "/") continue;
    if (!best || mp.size() >= lines[*best].mount_point.size()) best = i;
  }
  return best;
}

}  // namespace pelk::app::views::OfferedMounts

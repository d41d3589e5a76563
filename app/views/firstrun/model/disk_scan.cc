/*
 * Turns the mounted volumes of a probe into an ordered disk list and finds the listed disk that
 * holds a cache root. scanDisks filters by mount path, names, classifies and measures what is
 * left, and sorts once at the end. defaultDiskFor then matches a folder against that list; when
 * the caller starts from a reported cache root, cacheRootFolder has to cut the folder out first,
 * since a "label: folder" line matches no disk.
 */
#include "app/views/firstrun/model/disk_scan.h"

#include <algorithm>
#include <string_view>

#include "app/models/default_disk.h"
#include "platform/unicode.h"

namespace pelk::app::views::firstrun {

namespace {

// Where removable and added disks are mounted on this system; the trailing "/" keeps
// "/VolumesX" out.
bool listedMount(const std::string& path) {
  if (path == "/") return true;
  for (std::string_view place : {"/media/", "/run/media/", "/mnt/", "/Volumes/"}) {
    if (path.size() > place.size() && path.compare(0, place.size(), place) == 0) return true;
  }
  return false;
}

std::string lastComponent(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<FRDisk> scanDisks(const platform::VolumeProbe& probe, const std::string& rootName,
                              const LabelOf& labelOf, const InternalOf& internalOf) {
  std::vector<FRDisk> out;
  auto volumes = platform::mounted_volumes(probe);
  if (!volumes.ok()) return out;
  for (const platform::Volume& v : *volumes) {
    if (!listedMount(v.mount_point)) continue;
    // Of several volumes reported at one mount point the first is kept, so ids stay unique in the
    // list.
    if (std::any_of(out.begin(), out.end(), [&](const FRDisk& d) { return d.id == v.mount_point; })) continue;
    FRDisk disk;
    disk.id = v.mount_point;
    std::optional<std::string> label;
    // An empty std::function throws when called, hence the test of `labelOf` itself.
    if (!v.boot && v.local && labelOf) label = labelOf(v.device);
    disk.name = v.boot ? rootName : label && !label->empty() ? *label : lastComponent(v.mount_point);
    const bool internal = v.boot || (v.local && internalOf && internalOf(v.device));
    disk.kind = internal ? FRDisk::Kind::thisDevice : FRDisk::Kind::external;
    // Tested first, so a read-only share gets the network sentence; its free and total stay absent
    // rather than zero.
    if (platform::is_network_type(v.fstype)) {
      disk.unusable = kNetworkShareLine;
    } else {
      // The space left to an unprivileged writer is the figure this system has for important use.
      const auto free = static_cast<int64_t>(v.free_bytes);
      disk.free = models::usableFreeBytes(free, free, v.mount_point);
      disk.total = v.total_bytes;
      // A read-only NTFS disk gets the NTFS sentence, and a read-only boot volume stays usable.
      if (v.kind == platform::FsKind::ntfs) disk.unusable = kNtfsLine;
      else if (v.read_only && !v.boot) disk.unusable = kReadOnlyLine;
    }
    out.push_back(std::move(disk));
  }
  std::stable_sort(out.begin(), out.end(), [](const FRDisk& a, const FRDisk& b) {
    if (a.kind != b.kind) return a.kind == FRDisk::Kind::thisDevice;
    if ((a.id == "/") != (b.id == "/")) return a.id == "/";
    return platform::to_nfc(a.name) < platform::to_nfc(b.name);
  });
  return out;
}

std::optional<std::string> defaultDiskFor(const std::vector<FRDisk>& disks, const std::string& root) {
  const FRDisk* best = nullptr;
  for (const FRDisk& d : disks) {
    if (!d.usable()) continue;
    // "/media/u/Ext" does not hold "/media/u/External/PELK": the character at index 12 is "e", not
    // "/". The size test keeps that index in range.
    const bool holds = d.id == root || (d.id == "/" ? root.starts_with("/")
                                                    : root.size() > d.id.size() && root.starts_with(d.id) &&
                                                          root[d.id.size()] == '/');
    if (holds && (!best || d.id.size() > best->id.size())) best = &d;
  }
  if (!best) return std::nullopt;
  return best->id;
}

std::string cacheRootFolder(const std::optional<std::string>& reported, const std::string& home) {
  if (!reported) return home;
  const std::string first = reported->substr(0, reported->find('\n'));
  if (first.starts_with("/")) return first;
  // The label ends at its ": ", where the folder starts.
  const size_t at = first.find(": /");
  return at == std::string::npos ? home : first.substr(at + 2);
}

}  // namespace pelk::app::views::firstrun

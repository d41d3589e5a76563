/*
 * Turns the kernel's mount table into Volume records and finds the one that holds a path.
 * mounted_volumes takes the text from the probe, parses it line by line, then asks the probe for
 * the capacity and device of each mount point. volume_of builds that whole list on every call and
 * picks from it; nothing is cached, so a remount shows at the next call. Tests replace the probe's
 * three functions to replay fixed data.
 */
#include "platform/volumes.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdlib>
#include <sstream>

#include "platform/files.h"

namespace pelk::platform {

// The match is exact and case-sensitive. Types not listed, network ones included, become other,
// and kind_name then shows their own name.
FsKind kind_of(std::string_view t) {
  if (t == "ext4" || t == "ext3" || t == "xfs" || t == "btrfs" || t == "tmpfs") return FsKind::journaled_native;
  if (t == "hfsplus" || t == "hfs") return FsKind::hfs_plus;
  if (t == "exfat") return FsKind::exfat;
  if (t == "vfat" || t == "msdos" || t == "fat") return FsKind::msdos;
  if (t == "ntfs" || t == "ntfs3") return FsKind::ntfs;
  return FsKind::other;
}

std::string kind_name(FsKind kind, std::string_view fstype) {
  switch (kind) {
    case FsKind::journaled_native: return "apfs";
    case FsKind::hfs_plus: return "hfs";
    case FsKind::exfat: return "exfat";
    case FsKind::msdos: return "msdos";
    case FsKind::ntfs: return "ntfs";
    case FsKind::other: break;
  }
  return std::string(fstype);
}

bool is_network_type(std::string_view t) {
  return t == "nfs" || t == "nfs4" || t == "cifs" || t == "smb3" || t == "smbfs" || t == "fuse.sshfs" ||
         t == "9p" || t == "afs" || t == "ceph" || t == "glusterfs";
}

std::string decode_mount_escapes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    auto oct = [](char c) { return c >= '0' && c <= '7'; };
    // A backslash counts as an escape only with three octal digits after it; otherwise it is
    // copied as it stands. \040 gives (0 << 6) | (4 << 3) | 0 = 32, a space.
    if (s[i] == '\\' && i + 3 < s.size() && oct(s[i + 1]) && oct(s[i + 2]) && oct(s[i + 3])) {
      out += static_cast<char>(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0'));
      // Skips the three digits; the loop's own step passes the backslash.
      i += 3;
      continue;
    }
    out += s[i];
  }
  return out;
}

std::vector<MountLine> parse_mountinfo(std::string_view text) {
  std::vector<MountLine> out;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    std::string w;
    while (fields >> w) f.push_back(w);
    // id parent major:minor root mount-point options [optional...] - fstype source super-options
    size_t dash = 0;
    // The optional fields vary in number, so the fixed positions end at index 5 and the rest are
    // counted from the "-". Starting at 6 lets 0 mean not found and guarantees that f[0] to f[5]
    // exist once a dash is found.
    for (size_t i = 6; i < f.size(); ++i) {
      if (f[i] == "-") {
        dash = i;
        break;
      }
    }
    // Drops a line without the separator, or without both a type and a source after it.
    if (dash == 0 || dash + 2 >= f.size()) continue;
    MountLine m;
    m.mount_id = std::strtoull(f[0].c_str(), nullptr, 10);
    auto colon = f[2].find(':');
    if (colon != std::string::npos) {
      m.major = static_cast<uint32_t>(std::strtoul(f[2].substr(0, colon).c_str(), nullptr, 10));
      m.minor = static_cast<uint32_t>(std::strtoul(f[2].substr(colon + 1).c_str(), nullptr, 10));
    }
    // Decoding must follow the split: a decoded space in a path would otherwise cut the field in
    // two.
    m.root = decode_mount_escapes(f[3]);
    m.mount_point = decode_mount_escapes(f[4]);
    m.options = f[5];
    m.fstype = f[dash + 1];
    m.source = decode_mount_escapes(f[dash + 2]);
    m.super_options = dash + 3 < f.size() ? f[dash + 3] : "";
    out.push_back(std::move(m));
  }
  return out;
}

VolumeProbe VolumeProbe::live() {
  VolumeProbe p;
  p.mountinfo = [] { return read_file("/proc/self/mountinfo"); };
  p.capacity = [](const std::string& path) -> IoResult<Capacity> {
    struct statvfs sv {};
    if (::statvfs(path.c_str(), &sv) != 0) return Err(IoError::last("statvfs " + path));
    Capacity c;
    // f_blocks counts units of f_frsize, not f_bsize. The cast makes the product 64 bits wide.
    c.total_bytes = static_cast<uint64_t>(sv.f_blocks) * sv.f_frsize;
    // f_bavail leaves out the blocks reserved for the superuser, so free space can be less than
    // total minus used.
    c.free_bytes = static_cast<uint64_t>(sv.f_bavail) * sv.f_frsize;
    c.read_only = (sv.f_flag & ST_RDONLY) != 0;
    return c;
  };
  p.device = [](const std::string& path) -> IoResult<dev_t> {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Err(IoError::last("stat " + path));
    return st.st_dev;
  };
  return p;
}

bool mount_option_set(std::string_view options, std::string_view name) {
  size_t at = 0;
  // Compares whole items, so "ro" is not found in "rw,errors=remount-ro". When no comma is left,
  // at becomes size + 1 and the loop ends after the last item.
  while (at <= options.size()) {
    size_t comma = options.find(',', at);
    if (comma == std::string_view::npos) comma = options.size();
    if (options.substr(at, comma - at) == name) return true;
    at = comma + 1;
  }
  return false;
}

IoResult<std::vector<Volume>> mounted_volumes(const VolumeProbe& probe) {
  PELK_ASSIGN(std::string text, probe.mountinfo());
  std::vector<Volume> out;
  for (MountLine& m : parse_mountinfo(text)) {
    auto cap = probe.capacity(m.mount_point);
    if (!cap) continue;
    auto dev = probe.device(m.mount_point);
    // A mount point whose device cannot be read is left out too.
    if (!dev) continue;
    Volume v;
    v.kind = kind_of(m.fstype);
    // A share such as "//server/share" fails the /dev/ test; the type test also rules out network
    // types whose source does start with /dev/.
    v.local = m.source.rfind("/dev/", 0) == 0 && !is_network_type(m.fstype);
    // Memory-backed, never remote: counts as local like the disk it stands in for.
    if (m.fstype == "tmpfs") v.local = true;
    // Either source is enough: the flag from statvfs or the per-mount option.
    v.read_only = cap->read_only || mount_option_set(m.options, "ro");
    v.boot = m.mount_point == "/";
    v.device = *dev;
    v.total_bytes = cap->total_bytes;
    v.free_bytes = cap->free_bytes;
    // The strings are moved last because the lines above still read them from m.
    v.mount_point = std::move(m.mount_point);
    v.source = std::move(m.source);
    v.fstype = std::move(m.fstype);
    out.push_back(std::move(v));
  }
  return out;
}

IoResult<Volume> volume_of(const std::string& given, const VolumeProbe& probe) {
  PELK_ASSIGN(std::vector<Volume> all, mounted_volumes(probe));
  // Links would make a prefix match name the wrong mount.
  std::string path = given;
  // realpath fails for a path that does not exist; the given text is then matched as it is. Its
  // result is allocated with malloc, hence the free.
  if (char* real = ::realpath(given.c_str(), nullptr)) {
    path = real;
    ::free(real);
  }
  const Volume* best = nullptr;
  for (const Volume& v : all) {
    const std::string& mp = v.mount_point;
    // The byte after the mount point must be a slash, so "/media/Photo DiskX/y" is not on
    // "/media/Photo Disk". The root is tested apart because it already ends in that slash.
    bool prefix = path == mp || mp == "/" ||
                  (path.size() > mp.size() && path.compare(0, mp.size(), mp) == 0 && path[mp.size()] == '/');
    // With >= the later of two mounts on the same point wins, which is the one lying over the
    // other.
    if (prefix && (best == nullptr || mp.size() >= best->mount_point.size())) best = &v;
  }
  if (best == nullptr) return Err(IoError{ENOENT, "no mounted volume holds " + path});
  return *best;
}

}  // namespace pelk::platform

/*
 * Turns the platform's volume data into Mount values, for one path or for the whole mount list,
 * and checks that a path is still on a known device. The lookups build their results through from,
 * while holds asks stat directly.
 */
#include "daemon/core/stores/volume/mount.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace pelk::stores::volume {

Mount Mount::from(const platform::Volume& v) {
  Mount m;
  m.path = v.mount_point;
  m.fs_type = platform::kind_name(v.kind, v.fstype);
  m.fsid = v.device;
  m.total = v.total_bytes;
  m.avail = v.free_bytes;
  m.read_only = v.read_only;
  m.local = v.local;
  return m;
}

IoResult<Mount> Mount::of(const std::string& path) {
  // The system calls stop at a zero byte and would look at a shorter path than the one given.
  if (path.find('\0') != std::string::npos) return Err(IoError{EINVAL, "a path holds a zero byte"});
  PELK_ASSIGN(platform::Volume v, platform::volume_of(path));
  return from(v);
}

IoResult<Mount> Mount::at(const std::string& path) {
  PELK_ASSIGN(Mount m, of(path));
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return Err(IoError::last("realpath " + path));
  const std::string resolved(real);
  ::free(real);
  // A path inside a volume also has a volume, so the resolved path must equal the mount point; an
  // ordinary folder left where a disk used to be gives ENOENT.
  if (resolved != m.path) return Err(IoError{ENOENT, "no disk is mounted there"});
  return m;
}

IoResult<std::vector<Mount>> Mount::all() { return all(platform::VolumeProbe::live()); }

IoResult<std::vector<Mount>> Mount::all(const platform::VolumeProbe& probe) {
  PELK_ASSIGN(std::vector<platform::Volume> vs, platform::mounted_volumes(probe));
  std::vector<Mount> out;
  out.reserve(vs.size());
  for (const platform::Volume& v : vs) out.push_back(from(v));
  return out;
}

// A path "/mnt/Disk/" gives "Disk"; "/" is stripped to nothing and gets the fixed name.
std::string Mount::name() const {
  std::string_view p = path;
  while (!p.empty() && p.back() == '/') p.remove_suffix(1);
  size_t slash = p.rfind('/');
  std::string_view last = slash == std::string_view::npos ? p : p.substr(slash + 1);
  if (last.empty()) return "this Mac's disk";
  return std::string(last);
}

IoResult<void> Mount::holds(dev_t fsid, const std::string& path) {
  if (path.find('\0') != std::string::npos) return Err(IoError{EINVAL, "a path holds a zero byte"});
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Err(IoError::last("stat " + path));
  if (st.st_dev != fsid) {
    return Err(IoError{ENOENT, "that disk is no longer mounted there; what is at its path now is another volume"});
  }
  return {};
}

}  // namespace pelk::stores::volume

#include "testing/loop_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "testing/child_program.h"

namespace pelk::testing {

namespace {

std::string shell_quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// Runs a shell command and answers its standard output; a failing command throws.
std::string run(const std::string& command) {
  CommandRun run = run_command(command + " 2>&1");
  std::string out = std::move(run.out);
  if (!run.ok()) throw std::runtime_error(command + " failed: " + out);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The loop device `losetup --find --show` attached the image to: the line of its output naming a
// device, since warnings (an image whose size is not whole sectors, say) come on the same stream.
std::string attach_loop(const std::string& image) {
  const std::string out = run("losetup --find --show " + shell_quoted(image));
  std::string device;
  size_t start = 0;
  while (start <= out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    if (line.rfind("/dev/", 0) == 0) device = line;
    start = end + 1;
  }
  if (device.empty()) throw std::runtime_error("losetup named no device: " + out);
  return device;
}

// The block-I/O cgroup file of this process that caps writes per device: the unified hierarchy's
// io.max when its io controller is on, else the older blkio hierarchy's.
std::string write_cap_file(bool& unified) {
  std::ifstream own("/proc/self/cgroup");
  std::string line, v1, v2;
  while (std::getline(own, line)) {
    const auto first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1), path = line.substr(second + 1);
    if (controllers == "blkio") v1 = "/sys/fs/cgroup/blkio" + path;
    if (line.compare(0, first, "0") == 0) v2 = path;
  }
  for (const char* root : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) {
    const std::string file = std::string(root) + v2 + "/io.max";
    if (!v2.empty() && std::filesystem::exists(file)) {
      unified = true;
      return file;
    }
  }
  if (v1.empty()) throw std::runtime_error("this process is in no block-I/O cgroup to cap writes in");
  unified = false;
  return v1 + "/blkio.throttle.write_bps_device";
}

}  // namespace

void MountedDisk::apply_write_cap(uint64_t bytes_per_second) {
  if (loop_device_.empty()) return;
  struct stat st {};
  if (::stat(loop_device_.c_str(), &st) != 0) throw std::runtime_error("cannot read " + loop_device_);
  const std::string device = std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
  bool unified = false;
  const std::string file = write_cap_file(unified);
  std::ofstream out(file);
  if (unified) out << device << " wbps=" << (bytes_per_second == 0 ? std::string("max") : std::to_string(bytes_per_second));
  else out << device << " " << bytes_per_second;
  out.flush();
  if (!out) throw std::runtime_error("could not cap writes to " + loop_device_ + " in " + file);
}

void MountedDisk::throttle_writes(uint64_t bytes_per_second) {
  if (image_.empty()) throw std::runtime_error("only an image disk's writes can be capped");
  apply_write_cap(bytes_per_second);
  write_cap_ = bytes_per_second;
}

MountedDisk MountedDisk::make(Kind kind, const std::string& parent, std::string_view name, uint64_t bytes,
                              bool read_only, std::string_view label) {
  MountedDisk d;
  d.mount_point_ = parent + "/" + std::string(name);
  std::filesystem::create_directories(d.mount_point_);
  std::string ro = read_only ? "ro" : "rw";
  if (kind == Kind::tmpfs) {
    run("mount -t tmpfs -o " + ro + ",size=" + std::to_string(bytes) + " tmpfs " + shell_quoted(d.mount_point_));
    d.mounted_ = true;
    return d;
  }
  d.image_ = parent + "/." + std::string(name) + ".img";
  run("truncate -s " + std::to_string(bytes) + " " + shell_quoted(d.image_));
  d.type_ = kind == Kind::btrfs ? "btrfs" : "ext4";
  const std::string labelled = label.empty() ? std::string() : "-L " + shell_quoted(std::string(label)) + " ";
  run(kind == Kind::btrfs ? "mkfs.btrfs -q -f " + labelled + shell_quoted(d.image_)
                          : "mkfs.ext4 -q -F -m 0 " + labelled + shell_quoted(d.image_));
  d.loop_device_ = attach_loop(d.image_);
  try {
    run("mount -t " + d.type_ + " -o " + ro + " " + d.loop_device_ + " " + shell_quoted(d.mount_point_));
  } catch (...) {
    (void)std::system(("losetup -d " + d.loop_device_).c_str());
    throw;
  }
  d.mounted_ = true;
  return d;
}

MountedDisk::MountedDisk(MountedDisk&& o) noexcept
    : mount_point_(std::move(o.mount_point_)),
      image_(std::move(o.image_)),
      loop_device_(std::move(o.loop_device_)),
      type_(std::move(o.type_)),
      mounted_(o.mounted_),
      write_cap_(o.write_cap_) {
  o.mounted_ = false;
  o.loop_device_.clear();
  o.image_.clear();
}

MountedDisk::~MountedDisk() { unmount(); }

void MountedDisk::remount(bool read_only) {
  run(std::string("mount -o remount,") + (read_only ? "ro " : "rw ") + shell_quoted(mount_point_));
}

void MountedDisk::unplug() {
  if (image_.empty()) throw std::runtime_error("only an image disk can be plugged in again");
  if (mounted_) {
    // What was written goes to the image first. A mount namespace another test made while this disk
    // was mounted holds a copy of the mount, and then the unmount here ends neither the file system
    // nor its writeback: plug_in would mount the image afresh without the files still cached.
    const int fd = ::open(mount_point_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::syncfs(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!synced) throw std::runtime_error("could not write " + mount_point_ + " out to its image");
    if (::umount2(mount_point_.c_str(), 0) != 0) throw std::runtime_error("could not unmount " + mount_point_);
    mounted_ = false;
  }
  if (!loop_device_.empty()) {
    if (write_cap_ != 0) apply_write_cap(0);
    run("losetup -d " + loop_device_);
    loop_device_.clear();
  }
}

void MountedDisk::plug_in() {
  if (mounted_) return;
  if (image_.empty()) throw std::runtime_error("only an image disk can be plugged in again");
  loop_device_ = attach_loop(image_);
  run("mount -t " + type_ + " -o rw " + loop_device_ + " " + shell_quoted(mount_point_));
  mounted_ = true;
  if (write_cap_ != 0) apply_write_cap(write_cap_);
}

void MountedDisk::unmount() {
  if (mounted_) {
    // A lazy detach as a last resort, so a test that left a file open cannot leave the mount behind.
    if (::umount2(mount_point_.c_str(), 0) != 0) (void)::umount2(mount_point_.c_str(), MNT_DETACH);
    mounted_ = false;
  }
  if (!loop_device_.empty()) {
    if (write_cap_ != 0) {
      try {
        apply_write_cap(0);
      } catch (const std::exception&) {
        // Nothing more can be done from a destructor; the next image on this device would be slow.
      }
    }
    (void)std::system(("losetup -d " + loop_device_ + " 2>/dev/null").c_str());
    loop_device_.clear();
  }
  if (!image_.empty()) {
    ::unlink(image_.c_str());
    image_.clear();
  }
}

}  // namespace pelk::testing

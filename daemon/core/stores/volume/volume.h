// Storage disks: a drive's store folder on a mounted volume ("PELK Drive/{drive id}.noindex"), its
// marker, making such a folder, and finding the folders a drive has on the mounted disks.
//
// Errors are I/O errors with a sentence: invalid data (EBADMSG) for a marker or folder of the wrong
// shape, invalid input (EINVAL) for a malformed drive id, not found (ENOENT) for a folder now on
// another volume or a marker that is gone, and the system's own errors otherwise.
//
// Thread-safety: nothing here keeps state between calls or takes a lock.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daemon/core/stores/volume/mount.h"
#include "platform/io_error.h"

namespace pelk::cipher {
class Cipher;
}

namespace pelk::stores::volume {

inline constexpr std::string_view kProductFolder = "PELK Drive";
inline constexpr std::string_view kReadMeName = "WHAT-THIS-IS.txt";
inline constexpr std::string_view kLinkOrFile =
    "a store folder on that disk is a link or a file, not a folder; nothing is written through it";

// A store id (32 lowercase hexadecimal digits) with the display name of the disk it was recorded on.
struct Named {
  std::string id;
  std::string name;
  bool operator==(const Named&) const = default;
};

// The file-system kinds a storage disk is judged by.
enum class FsKind { Apfs, Hfs, Exfat, Other };
FsKind kind_of(std::string_view fs_type);

// A drive's store folder found on a mounted volume.
struct Found {
  Mount mount;
  std::string root;   // the store folder
  std::string store;  // the store id its marker names

  // Nothing when the store folder, its blocks and its tmp are still plain folders on the mount and
  // its marker still names the store id; else the first error (a marker that names no store or
  // another one: not found, "that disk no longer carries this store's marker").
  IoResult<void> still_here() const;
};

// A store on a storage disk, shared by every Store on it; never changed after it is made.
struct OnVolume {
  Found found;
  std::vector<std::string> guards;  // folders above the store folder that must stay plain folders
  bool writable = false;
  FsKind kind = FsKind::Other;
};

struct Marked {
  enum class How { New, Existing };
  How how = How::New;
  std::string store;
};

struct MarkerIds {
  std::string drive;
  std::string store;
};

bool drive_id_ok(std::string_view id);
bool store_id_ok(std::string_view id);
// 32 lowercase hexadecimal digits from 16 random bytes.
IoResult<std::string> random_id();

// {volume}/PELK Drive/{drive id}.noindex
std::string store_root(std::string_view volume_path, std::string_view drive_id);
// Nothing when path is a folder (not a link) on the mount; a link or a file gives the invalid-data
// error kLinkOrFile; a folder on another volume gives Mount::holds's error.
IoResult<void> plain_dir(const Mount& mount, const std::string& path);
// Makes one folder, private to this user; an existing one is fine.
IoResult<void> make_dir(const std::string& path);
// The drive and store ids of a store folder's marker; nothing when it has no marker.
IoResult<std::optional<MarkerIds>> read_marker(const std::string& store_folder);
// Makes (or takes over) the drive's store folder on a mounted volume.
IoResult<Marked> mark(const Mount& mount, std::string_view drive_id, const cipher::Cipher& cipher);
// The drive's store folders on the local mounts, in mount order.
std::vector<Found> scan(std::string_view drive_id, const std::vector<Mount>& mounts);
// Whether a local mount's store folder for the drive names that store.
bool carries(std::string_view drive_id, const std::vector<Mount>& mounts, std::string_view store_id);

// The durable write of a small file, its error made quiet().
IoResult<void> write_file(const std::string& path, std::string_view bytes);
// An error of the same code whose text is "{last component of path}: {reason}", the reason being the
// system's text for its error number.
IoError quiet(const IoError& error, std::string_view path);
// What kind of failure an error is, for log lines: "invalid data", "other error", or the system's
// text for its error number.
std::string kind_text(const IoError& error);

}  // namespace pelk::stores::volume

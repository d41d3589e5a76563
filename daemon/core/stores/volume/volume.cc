/*
 * Makes, checks and finds a drive's store folder on mounted disks. mark works from the mount point
 * inward, creating folders and marker, or takes over a folder whose marker already names the
 * drive; scan and carries go from a drive id through store_root and read_marker to what is
 * present. mark and still_here pass folders through plain_dir, which refuses links and folders on
 * another volume. A folder counts as a drive's store only while its marker parses and names that
 * drive. Nothing is cached, so each call reads the disk afresh.
 */
#include "daemon/core/stores/volume/volume.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "daemon/core/cache/flush.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/durability/durable/durable.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/unicode.h"

namespace pelk::stores::volume {

namespace {

// volume_test.cc compares the size and first line of this text, so a change of wording has to be
// made there too.
constexpr std::string_view kReadMe =
    "This folder holds encrypted copies of files that PELK Drive keeps offline on this disk.\n"
    "\n"
    "They can only be opened by PELK Drive, on a Mac signed in to the account they belong to. Nothing in "
    "here can be read without it.\n"
    "\n"
    "Please leave this folder where it is. To stop using this disk, open PELK Drive's settings and change "
    "where the drive keeps its offline files.\n";

IoError invalid_data(std::string text) { return IoError{EBADMSG, std::move(text)}; }

// Returns a view into s, so the text behind it must outlive the result.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n' ||
                        s.front() == '\v' || s.front() == '\f')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n' ||
                        s.back() == '\v' || s.back() == '\f')) {
    s.remove_suffix(1);
  }
  return s;
}

// Makes blocks and tmp in a store folder, each a plain folder on the mount.
IoResult<void> make_inner(const Mount& mount, const std::string& root) {
  // make_dir accepts a name that is already taken, whatever holds it, so plain_dir has to follow:
  // a link called blocks passes the first and is refused by the second. Repeating the call
  // restores whichever folder is missing.
  for (const char* name : {"blocks", "tmp"}) {
    std::string p = platform::join(root, name);
    PELK_TRY(make_dir(p));
    PELK_TRY(plain_dir(mount, p));
  }
  return {};
}

// Every entry of a folder other than "." and "..".
IoResult<std::vector<std::string>> list(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return Err(IoError::last("list " + dir));
  std::vector<std::string> out;
  // readdir returns null both at the end and on failure; only errno tells them apart, so it is
  // zero before each call.
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") out.emplace_back(n);
    errno = 0;
  }
  // Saved first because closedir may change errno.
  int e = errno;
  ::closedir(d);
  if (e != 0) return Err(IoError::from_errno("list " + dir, e));
  return out;
}

}  // namespace

FsKind kind_of(std::string_view t) {
  if (t == "apfs") return FsKind::Apfs;
  if (t == "hfs") return FsKind::Hfs;
  if (t == "exfat") return FsKind::Exfat;
  return FsKind::Other;
}

// The id becomes part of a folder name and a line of the marker, so slashes, dots, spaces and line
// breaks must stay out. "Drive01" passes; "Drive-01" and 65 letters do not.
bool drive_id_ok(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

// Matches what random_id makes, 16 bytes as 32 digits; uppercase hexadecimal is refused.
bool store_id_ok(std::string_view id) {
  if (id.size() != 32) return false;
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

IoResult<std::string> random_id() { return platform::random_hex(16); }

// Does not check drive_id; mark, scan and carries run drive_id_ok before they call it.
std::string store_root(std::string_view volume_path, std::string_view drive_id) {
  return platform::join(platform::join(volume_path, kProductFolder), std::string(drive_id) + ".noindex");
}

IoResult<void> plain_dir(const Mount& mount, const std::string& path) {
  struct stat st {};
  // lstat looks at a link itself rather than its target, so a link to a folder fails the S_ISDIR
  // test below.
  if (::lstat(path.c_str(), &st) != 0) return Err(IoError::last("examine " + path));
  if (!S_ISDIR(st.st_mode)) return Err(invalid_data(std::string(kLinkOrFile)));
  return Mount::holds(mount.fsid, path);
}

IoResult<void> make_dir(const std::string& path) {
  // EEXIST says only that the name is taken, perhaps by a file or a link. An existing folder also
  // keeps the mode it has.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return Err(IoError::last("make folder " + path));
  return {};
}

// Callers depend on the three outcomes: mark starts a new store only on "no marker", while a
// malformed or unreadable one is an error and stops it. A missing store folder also reads as no
// marker.
IoResult<std::optional<MarkerIds>> read_marker(const std::string& store_folder) {
  std::string path = platform::join(store_folder, "store");
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::optional<MarkerIds>{};
    return Err(IoError::last("examine " + path));
  }
  if (!S_ISREG(st.st_mode)) return Err(invalid_data("this store's marker is a link or a folder, not a file"));
  auto text = platform::read_file(path);
  if (!text) {
    // The file can vanish between lstat and the read; that counts as no marker too.
    if (text.error().is_not_found()) return std::optional<MarkerIds>{};
    return std::move(text).failure();
  }
  if (!platform::is_valid_utf8(*text)) return Err(invalid_data(path + " is not UTF-8 text"));
  MarkerIds ids;
  std::string_view rest = *text;
  // Cuts one line per round, the last one needing no newline. "drive D1" gives the key "drive" and
  // the value "D1"; other keys are passed over, and a repeated key takes its last value.
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t sp = line.find(' ');
    std::string_view key = line.substr(0, sp);
    std::string_view value = sp == std::string_view::npos ? std::string_view{} : line.substr(sp + 1);
    if (key == "drive") ids.drive = std::string(trim(value));
    if (key == "store") ids.store = std::string(trim(value));
  }
  // A line that is absent leaves its id empty, which both checks refuse, so missing and malformed
  // ids end here alike.
  if (!drive_id_ok(ids.drive) || !store_id_ok(ids.store)) {
    return Err(invalid_data("this store's marker does not name a drive and a store"));
  }
  return std::optional<MarkerIds>(std::move(ids));
}

IoResult<Marked> mark(const Mount& mount, std::string_view drive_id, const cipher::Cipher& cipher) {
  if (!drive_id_ok(drive_id)) return Err(IoError{EINVAL, "that is not a drive id"});
  // The Mount was read earlier and the disk may have gone since; its path would then lie on the
  // volume below.
  PELK_TRY(Mount::holds(mount.fsid, mount.path));
  std::string product = platform::join(mount.path, kProductFolder);
  PELK_TRY(make_dir(product));
  // If the disk left after the check above, make_dir has just made this folder on the volume
  // below, and an empty one is taken back. The result of rmdir is ignored because plain_dir's
  // error is the one to report.
  if (auto plain = plain_dir(mount, product); !plain) {
    // rmdir removes only an empty folder and never follows a link.
    (void)::rmdir(product.c_str());
    return std::move(plain).failure();
  }
  std::string readme = platform::join(product, kReadMeName);
  struct stat st {};
  // Any entry of that name is kept, so an existing text is not overwritten.
  if (::lstat(readme.c_str(), &st) != 0) PELK_TRY(write_file(readme, kReadMe));

  std::string root = store_root(mount.path, drive_id);
  PELK_TRY(make_dir(root));
  PELK_TRY(plain_dir(mount, root));
  PELK_ASSIGN(std::optional<MarkerIds> marker, read_marker(root));
  if (marker) {
    if (marker->drive != drive_id) {
      return Err(invalid_data("this disk's folder for the drive holds another drive's marker; it is left as it is"));
    }
    PELK_TRY(make_inner(mount, root));
    return Marked{Marked::How::Existing, marker->store};
  }
  PELK_ASSIGN(std::vector<std::string> entries, list(root));
  // Names starting with a dot are let through: ".hidden-note" does not stop a new store,
  // "photo.jpg" does.
  for (const std::string& e : entries) {
    if (e.empty() || e[0] != '.') {
      return Err(invalid_data("this disk's folder for the drive has files but no marker; it is left as it is"));
    }
  }
  PELK_ASSIGN(std::string store, random_id());
  std::string text = "pelk-store 2\ndrive " + std::string(drive_id) + "\nstore " + store + "\nnames " +
                     cipher.names_check() + "\n";
  // The marker must come before blocks and tmp. If the work stops in between, the next call finds
  // the marker and make_inner adds the rest; the other way round, a lone blocks folder would be
  // refused as files without a marker.
  PELK_TRY(write_file(platform::join(root, "store"), text));
  PELK_TRY(make_inner(mount, root));
  {
    // The names store, blocks and tmp are entries of the store folder itself, so that folder is
    // flushed before New is reported.
    PELK_ASSIGN(platform::Fd dir, platform::open_file(root, O_RDONLY | O_DIRECTORY));
    auto flushed = cache::flush_to_platter(dir.get(), root);
    if (!flushed) return Err(quiet(flushed.error(), root));
  }
  return Marked{Marked::How::New, store};
}

// A malformed drive id gives an empty list, not an error. Copies of one folder on two disks come
// back as two entries with the same store id.
std::vector<Found> scan(std::string_view drive_id, const std::vector<Mount>& mounts) {
  std::vector<Found> out;
  if (!drive_id_ok(drive_id)) return out;
  for (const Mount& m : mounts) {
    if (!m.local) continue;
    std::string root = store_root(m.path, drive_id);
    auto marker = read_marker(root);
    // Costs only this disk, not the scan. The log line takes kind_text because the error's own
    // text can hold the full path.
    if (!marker) {
      log_line("pelkos-core: a mounted disk holds this drive's store folder, but its marker could not be read (" +
               kind_text(marker.error()) + "); it is left alone and not used");
      continue;
    }
    if (!*marker || (*marker)->drive != drive_id) continue;
    out.push_back(Found{m, root, (*marker)->store});
  }
  return out;
}

// Found is a snapshot, so this looks again at the disk. Folders come first: a disk that is gone
// fails there, before its marker is read.
IoResult<void> Found::still_here() const {
  PELK_TRY(plain_dir(mount, root));
  PELK_TRY(plain_dir(mount, platform::join(root, "blocks")));
  PELK_TRY(plain_dir(mount, platform::join(root, "tmp")));
  PELK_ASSIGN(std::optional<MarkerIds> marker, read_marker(root));
  if (!marker || marker->store != store) {
    return Err(IoError{ENOENT, "that disk no longer carries this store's marker"});
  }
  return {};
}

bool carries(std::string_view drive_id, const std::vector<Mount>& mounts, std::string_view store_id) {
  if (!drive_id_ok(drive_id)) return false;
  for (const Mount& m : mounts) {
    if (!m.local) continue;
    // An unreadable marker counts as not carrying the store, and unlike in scan it is not logged.
    auto marker = read_marker(store_root(m.path, drive_id));
    if (marker && *marker && (*marker)->drive == drive_id && (*marker)->store == store_id) return true;
  }
  return false;
}

IoResult<void> write_file(const std::string& path, std::string_view bytes) {
  auto written = durable::write(path, bytes);
  if (!written) return Err(quiet(written.error(), path));
  return {};
}

// Drops the original text, with its full path, but keeps the code so callers can still compare it.
IoError quiet(const IoError& error, std::string_view path) {
  std::string reason = error.code != 0 ? std::string(std::strerror(error.code)) : "other error";
  return IoError{error.code, platform::last_component(path) + ": " + reason};
}

std::string kind_text(const IoError& error) {
  if (error.code == 0) return "other error";
  // Answered before strerror because invalid_data uses this code for content of the wrong shape.
  if (error.code == EBADMSG) return "invalid data";
  return std::strerror(error.code);
}

}  // namespace pelk::stores::volume

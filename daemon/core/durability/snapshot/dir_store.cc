/*
 * Stores objects as plain files: path turns a key into a file name or refuses it, and the other
 * operations go through it before touching the object. Both kinds of write end in write, which
 * fills a twin file and renames it, so readers need no lock and see whole versions. put_if adds a
 * lock around comparing the current content's tag and writing. Listing walks the entire root and
 * filters afterwards, skipping the names that path refuses and the twins of unfinished writes.
 */
#include "daemon/core/durability/snapshot/dir_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "daemon/core/sealing/cipher/derive.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/locks.h"
#include "platform/text.h"
#include "platform/unicode.h"

namespace pelk::snapshot {

namespace {

// Appended by write and skipped by walk; the two must agree, or unfinished writes would be listed
// as objects.
constexpr std::string_view kPart = ".part";

// Keeps "not there" apart from other failures, because callers treat a missing object as an answer
// and not as a fault of the store.
StoreError io_failure(const std::string& key, const IoError& e) {
  if (e.is_not_found()) return StoreError::missing(key);
  return StoreError::failed(key + ": " + e.text);
}

// Half of the hash gives 32 hex characters. The tag depends on content alone, so writing the same
// bytes again leaves it unchanged.
std::string etag_of(std::span<const uint8_t> bytes) {
  const cipher::Hash hash = cipher::block_hash(bytes);
  return platform::to_hex(std::span<const uint8_t>(hash.data(), 16));
}

// mkdir -p with 0777 (less the umask); folders that exist already are fine.
IoResult<void> make_folders(const std::string& path) {
  // Starting at 1 skips the slash of an absolute path: "/a/b" creates "/a", then "/a/b" once no
  // further slash is found. Parents come first because mkdir makes a single level.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      return Err(IoError::last("create folder " + part));
    }
    if (slash == std::string::npos) return {};
  }
}

// The bytes with every ill-formed UTF-8 sequence replaced by U+FFFD, one for each maximal
// subpart, so a stray name still lists under a printable key.
std::string valid_utf8(std::string_view bytes) {
  if (platform::is_valid_utf8(bytes)) return std::string(bytes);
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    size_t need = 0;
    // Four lead bytes narrow this range below: E0 and F0 to exclude overlong forms, ED to exclude
    // surrogates, and F4 to stay within U+10FFFF.
    uint8_t lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (b < 0x80) {
      out += bytes[i++];
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      // Bytes 80 to C1 and F5 to FF can never begin a sequence, so each is replaced on its own.
      out += kReplacement;
      ++i;
      continue;
    }
    size_t got = 0;
    while (got < need && i + 1 + got < bytes.size()) {
      const auto c = static_cast<uint8_t>(bytes[i + 1 + got]);
      const bool fits = got == 0 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
      if (!fits) break;
      ++got;
    }
    if (got == need) {
      out.append(bytes.substr(i, need + 1));
    } else {
      out += kReplacement;
    }
    // Skips the lead byte and the continuation bytes that fitted, whether or not the sequence was
    // complete. For E2 82 41, `got` is 1: one replacement is written and decoding resumes at 41,
    // so the "A" survives.
    i += got + 1;
  }
  return out;
}

// Every object under `folder` (named with `key_prefix` in front) into `out`. Hidden names (the lock
// file among them) and writes in progress are no objects; a folder that is not there holds none.
IoResult<void> walk(const std::string& folder, const std::string& key_prefix, std::vector<Entry>& out) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    if (errno == ENOENT) return {};
    return Err(IoError::last("open " + folder));
  }
  // Closes the folder on every way out, including early returns and a failed recursive walk.
  struct Closer {
    DIR* d;
    ~Closer() { ::closedir(d); }
  } closer{dir};
  for (;;) {
    // readdir returns null both at the end and on failure; only errno tells them apart, so it has
    // to be cleared before each call.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) return Err(IoError::last("read " + folder));
      return {};
    }
    const std::string_view name = entry->d_name;
    if (name.starts_with('.') || name.ends_with(kPart)) continue;
    struct stat st {};
    // Links are not followed: a link is listed as an entry with its own size and never descended
    // into, so a link to a parent folder cannot cause endless recursion.
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // removed while the folder was read
      return Err(IoError::last("stat " + platform::join(folder, name)));
    }
    const std::string key = key_prefix + valid_utf8(name);
    if (S_ISDIR(st.st_mode)) {
      // The folder is opened by its raw name while the key carries the repaired one; opening by
      // the repaired name would miss folders whose names are not UTF-8.
      PELK_TRY(walk(platform::join(folder, name), key + "/", out));
    } else {
      out.push_back(Entry{key, static_cast<uint64_t>(st.st_size)});
    }
  }
}

}  // namespace

// Refusing components that are empty or begin with a dot keeps keys below the root, since ".." can
// never appear, and keeps ".cas-lock" and hidden names out of reach. For "a/../b" the second
// component fails; "a/" fails on the empty one after the slash.
Result<std::string, StoreError> DirStore::path(const std::string& key) const {
  bool holdable = true;
  size_t start = 0;
  for (;;) {
    const size_t slash = key.find('/', start);
    const std::string_view component = std::string_view(key).substr(start, slash - start);
    if (component.empty() || component.front() == '.') holdable = false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (!holdable) return Err(StoreError::failed(platform::quoted(key) + " is not a key this store can hold"));
  return platform::join(root_, key);
}

Result<void, StoreError> DirStore::write(const std::string& key, std::span<const uint8_t> bytes) const {
  PELK_ASSIGN(const std::string file, path(key));
  if (auto made = make_folders(platform::folder_of(file)); !made) return Err(io_failure(key, made.error()));
  // A write in progress lives beside the object, so the object is always the old or the new bytes.
  const std::string part = file + std::string(kPart);
  auto written = [&]() -> IoResult<void> {
    // O_TRUNC lets a twin left behind by an interrupted write be overwritten instead of blocking
    // the key.
    PELK_ASSIGN(platform::Fd fd, platform::open_file(part, O_WRONLY | O_CREAT | O_TRUNC, 0666));
    PELK_TRY(platform::write_all(fd.get(), bytes, part));
    // Closed before the rename, so the object appears under its final name only after the writer
    // is done with it.
    fd.reset();
    if (::rename(part.c_str(), file.c_str()) != 0) return Err(IoError::last("rename " + part + " to " + file));
    return {};
  }();
  if (!written) return Err(io_failure(key, written.error()));
  return {};
}

Result<void, StoreError> DirStore::put(const std::string& key, std::span<const uint8_t> bytes) {
  return write(key, bytes);
}

Result<void, StoreError> DirStore::put_if(const std::string& key, std::span<const uint8_t> bytes,
                                          const std::optional<std::string>& etag) {
  // The lock file lives in the root, so the root has to exist first. The key is checked only after
  // that, which means a refused key can still leave the root and lock file behind.
  if (auto made = make_folders(root_); !made) return Err(io_failure(key, made.error()));
  // Held until the function returns, on every path: the comparison and the write happen under it.
  auto lock = platform::FileLock::acquire(platform::join(root_, ".cas-lock"), platform::LockMode::exclusive,
                                          platform::Wait::block, 0666);
  if (!lock) return Err(io_failure(key, lock.error()));
  PELK_ASSIGN(const std::string file, path(key));
  std::optional<std::string> current;
  if (auto read = platform::read_file(file); read) {
    current = etag_of(platform::as_bytes(*read));
  } else if (!read.error().is_not_found()) {
    return Err(io_failure(key, read.error()));
  }
  // An absent object has no tag and an absent `etag` asks for creation, so two empty values match.
  // An existing object with no `etag`, or a tag given for a missing object, is a conflict.
  if (current != etag) return Err(StoreError::conflict(key + ": precondition failed"));
  return write(key, bytes);
}

Result<Fetched, StoreError> DirStore::get(const std::string& key, uint64_t largest) {
  PELK_ASSIGN(const std::string file, path(key));
  auto fd = platform::open_file(file, O_RDONLY);
  if (!fd) return Err(io_failure(key, fd.error()));
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return Err(io_failure(key, IoError::last("stat " + file)));
  auto too_large = [&](uint64_t size) {
    return StoreError::content(key + " is " + std::to_string(size) + " bytes, more than the " +
                               std::to_string(largest) + " expected");
  };
  const auto size = static_cast<uint64_t>(st.st_size);
  // Checked before the buffer is allocated, so an oversized object costs no memory. A size equal
  // to the limit passes.
  if (size > largest) return Err(too_large(size));
  // Sized by the file as it was opened, so never more than the limit. Writers rename whole files
  // into place, so the descriptor keeps the one version it opened.
  Fetched fetched;
  fetched.bytes.resize(size);
  auto got = platform::pread_full(fd->get(), fetched.bytes.data(), size, 0, file);
  if (!got) return Err(io_failure(key, got.error()));
  fetched.bytes.resize(*got);
  // Computed from the bytes actually returned, so the tag and the content given to the caller
  // belong together.
  fetched.etag = etag_of(fetched.bytes);
  return fetched;
}

Result<Bytes, StoreError> DirStore::get_range(const std::string& key, uint64_t offset, uint32_t length) {
  PELK_ASSIGN(const std::string file, path(key));
  auto fd = platform::open_file(file, O_RDONLY);
  if (!fd) return Err(io_failure(key, fd.error()));
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return Err(io_failure(key, IoError::last("stat " + file)));
  // Never more room than the file can fill.
  const auto size = static_cast<uint64_t>(st.st_size);
  // The comparison prevents unsigned wraparound: with 10 bytes, offset 8 leaves 2 and offset 50
  // leaves 0.
  const uint64_t there = size > offset ? size - offset : 0;
  Bytes bytes(std::min<uint64_t>(length, there));
  auto got = platform::pread_full(fd->get(), bytes.data(), bytes.size(), offset, file);
  if (!got) return Err(io_failure(key, got.error()));
  // A partial range is an error, never a short success: 5 bytes asked at offset 8 of 10 yield 2
  // and fail. A length of 0 succeeds with no bytes.
  if (*got < length) {
    return Err(StoreError::content(key + ": wanted " + std::to_string(length) + " bytes at " +
                                   std::to_string(offset) + ", got " + std::to_string(*got)));
  }
  return bytes;
}

Result<std::vector<Entry>, StoreError> DirStore::list(const std::string& prefix) {
  std::vector<Entry> entries;
  if (auto walked = walk(root_, "", entries); !walked) {
    return Err(StoreError::failed("list " + root_ + ": " + walked.error().text));
  }
  // The prefix is compared as text, so "snapshots" also matches a key such as "snapshotsX".
  std::erase_if(entries, [&](const Entry& e) { return !e.key.starts_with(prefix); });
  // readdir promises no order, so the keys are sorted here by byte value, which puts capitals
  // before small letters.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return entries;
}

// An object already gone counts as removed, so removal can be repeated. Folders that become empty
// stay.
Result<void, StoreError> DirStore::remove(const std::string& key) {
  PELK_ASSIGN(const std::string file, path(key));
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) return Err(io_failure(key, IoError::last("remove " + file)));
  return {};
}

}  // namespace pelk::snapshot

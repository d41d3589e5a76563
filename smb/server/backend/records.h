// What crosses the share backend interfaces besides paths and errors: the entry of a listing (and
// of stat), a named stream, what an open asks for, the times a SET_INFO changes, the free-space
// figures and the capability bits. Plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelk::smb {

struct DirEntry {
  std::string name;  // UTF-8; for stat, the item's own name
  uint64_t size = 0;   // end of file
  uint64_t alloc = 0;  // allocation size
  // FILETIME values.
  uint64_t created = 0;
  uint64_t accessed = 0;
  uint64_t written = 0;
  uint64_t changed = 0;
  uint64_t file_id = 0;  // given to clients as FileId and IndexNumber
  bool is_dir = false;

  bool operator==(const DirEntry&) const = default;
};

// A named stream: its name without the leading colon and the ":$DATA" suffix, and its size (also
// its allocation size). The unnamed data stream is never listed by a backend.
struct StreamInfo {
  std::string name;
  uint64_t size = 0;
  bool operator==(const StreamInfo&) const = default;
};

enum class Disposition : uint8_t {
  Open = 0,         // must exist (FILE_OPEN)
  Create = 1,       // must not exist (FILE_CREATE)
  OpenIf = 2,       // open or create (FILE_OPEN_IF)
  OverwriteIf = 3,  // truncate or create (FILE_SUPERSEDE, FILE_OVERWRITE_IF)
  Overwrite = 4,    // must exist, truncate (FILE_OVERWRITE)
};

struct OpenOptions {
  bool read = false;           // the request asks for reading
  bool write = false;          // the request asks for any modifying access
  bool directory = false;      // the client demands a folder
  bool non_directory = false;  // the client demands a non-folder
  bool delete_on_close = false;
  bool data = false;           // data access, not only attributes
  Disposition disposition = Disposition::Open;
};

// FILETIME values to set; an absent one is left unchanged.
struct FileTimes {
  std::optional<uint64_t> created;
  std::optional<uint64_t> accessed;
  std::optional<uint64_t> written;
  std::optional<uint64_t> changed;
};

struct FreeSpace {
  uint64_t total_bytes = 0;
  uint64_t free_bytes = 0;
  bool operator==(const FreeSpace&) const = default;
};

// Capability bits of ShareBackend::capabilities; no other bit is read.
inline constexpr uint32_t kCapReadOnly = 0x00000001;
inline constexpr uint32_t kCapNamedStreams = 0x00010000;
inline constexpr uint32_t kCapServerSideCopy = 0x01000000;

}  // namespace pelk::smb

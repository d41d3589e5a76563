// Other Macs' uploads in progress. A listing is a real files row (no blocks, no manifest) with the
// uploader's file key as its public id, plus a remote_uploads row that marks it as a promise drawn
// from the uploader's reports. The upload-hold triggers refuse every change of a listed row from
// this Mac; only a change applied as another Mac's (remote_apply held) may touch it.
//
// Thread-safety: plain values; the free functions run on a connection used by the calling thread
// only, inside the caller's transaction.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::index::uploads {

// Listings one device may hold from one reply, and listings in all.
inline constexpr int64_t kPerDevice = 32;
inline constexpr int64_t kTotal = 512;
inline constexpr int64_t kExpireMs = 20000;
// A same listing is rewritten when heard or progress time moved by this much.
inline constexpr int64_t kRewriteMs = 5000;
inline constexpr int64_t kSilentMs = 24000;
inline constexpr int64_t kNoProgressMs = 120000;
inline constexpr int64_t kMinutesFromMs = 90000;

inline constexpr const char* kInvalid = "its name, key, size or time cannot be a real file's";
inline constexpr const char* kDeviceFull = "its device is already listing as many uploads as a device may";
inline constexpr const char* kKeyTaken = "a file with that identity is already in this folder tree";
inline constexpr const char* kNoFolder = "its folder is not on this device yet";
inline constexpr const char* kNameTaken = "a different file with that name is already in the folder";
// The abort text of the upload-hold triggers.
inline constexpr const char* kHeld = "uploading-elsewhere";

// One upload in a presence reply.
struct Seen {
  std::string file;    // the uploader's file key
  std::string parent;  // the key of the folder it goes into
  std::string name;
  std::string device;
  std::optional<std::string> device_name;
  uint64_t size = 0;
  uint64_t sent = 0;
  uint64_t idle_ms = 0;  // how long the uploader's progress had not moved when it reported
  uint64_t mtime = 0;
  uint64_t age_ms = 0;  // how long before the gateway's answer it last heard from the uploader
};

struct Uploading {
  int64_t percent = 0;
};
struct Stalled {
  bool silent = false;  // not heard from (else: heard from, but no progress)
  int64_t for_ms = 0;
};
using UploadState = std::variant<Uploading, Stalled>;

// One listing as read back. Times are this Mac's unix milliseconds.
struct RemoteUpload {
  int64_t id = 0;
  std::string public_id;
  std::string parent;  // the folder's public id
  std::string name;
  int64_t size = 0;
  std::string device;
  std::optional<std::string> device_name;
  int64_t sent = 0;
  int64_t heard_ms = 0;
  int64_t progress_ms = 0;
  int64_t started_ms = 0;
  std::optional<int64_t> missing_ms;

  // One line for people about how the upload goes.
  std::string line(int64_t now) const;
  UploadState state(int64_t now) const;
  // Why the file cannot be opened or read here.
  std::string refusal(int64_t now) const;
};

// What a reconcile will do.
struct Plan {
  std::vector<Seen> fresh;                          // reports of keys not listed
  std::vector<std::pair<int64_t, Seen>> changed;    // name, parent or size differ
  std::vector<std::pair<int64_t, Seen>> same;
  std::vector<int64_t> missing_now;                 // no report, not yet marked missing
  std::vector<int64_t> expired;                     // no report, missing for kExpireMs or more
};

struct Refused {
  std::string file;
  std::string name;
  std::string reason;
  bool operator==(const Refused&) const = default;
};

struct Reconciled {
  std::vector<std::string> listed_names;
  std::vector<std::string> removed_names;
  std::vector<Refused> refused;
  uint64_t listed = 0;
  uint64_t updated = 0;
  uint64_t removed = 0;
};

// One of this Mac's own new files still uploading.
struct UploadingHere {
  int64_t id = 0;
  std::string public_id;
  std::string parent;  // the folder's public id
  std::string name;
  int64_t size = 0;
  int64_t owed_bytes = 0;
  int64_t mtime = 0;
  bool operator==(const UploadingHere&) const = default;
};

// A time `ago` milliseconds before now on this Mac's clock, floored at 0.
inline int64_t before(int64_t now, uint64_t ago) {
  if (now <= 0 || ago >= static_cast<uint64_t>(now)) return 0;
  return now - static_cast<int64_t>(ago);
}
inline uint64_t saturating_add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// Whether a listing row exists for the id.
IndexResult<bool> is_listing(sql::Conn& conn, int64_t id);
// Deletes the listing row and the live file row. Only inside a change applied as another Mac's.
IndexResult<void> drop_listing(sql::Conn& conn, int64_t id);

// Whether a report cannot describe a real file.
bool invalid(const Seen& seen);
// Exactly 32 characters, each 0-9 or a-f.
bool public_id(std::string_view key);
// Sorts the listings against the admitted reports; the first report of a key wins.
Plan plan(const std::vector<RemoteUpload>& listings, const std::vector<Seen>& admitted, int64_t now);
// Lists one report: a file row and its listing row. Answers the new id, or the refusal reason.
IndexResult<std::variant<int64_t, const char*>> insert(sql::Conn& conn, const Seen& seen, int64_t now);
// Reads one listing from a row of kListingQuery.
RemoteUpload row_of(const sql::Stmt& row);

// The listing query: live file rows with a listing and an existing parent row.
extern const char* const kListingQuery;

}  // namespace pelk::index::uploads

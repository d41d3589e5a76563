/*
 * Produces the unsealed body of a snapshot in three steps that share one file, copy.sqlite:
 * vacuum_into fills it from the live index, trim checks and edits it, and read_body loads it
 * behind a header. The live index is only read; every change is made to the copy. Each step opens
 * the file anew and closes it on return, so the bytes read last include what trim changed. Any
 * failure ends the sequence and leaves the file in the work folder.
 */
#include "daemon/core/durability/snapshot/copy.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>

#include "daemon/core/durability/snapshot/head.h"
#include "daemon/core/index/names/name_key.h"
#include "daemon/core/index/sql/sql.h"
#include "daemon/core/sealing/cipher/derive.h"
#include "platform/fault_point.h"
#include "platform/files.h"
#include "platform/unicode.h"

namespace pelk::snapshot {
namespace {

constexpr uint8_t kBodyMagic[8] = {'p', 'e', 'l', 'k', 'i', 'd', 'x', '2'};
constexpr size_t kNonce = 12;
constexpr size_t kTag = 16;

// VACUUM INTO accepts an existing target only if it is empty, so creating it first fixes the 0600
// mode before any index data is written. O_EXCL makes a leftover copy an error instead of reusing
// it. The path is later bound as SQL text, hence the UTF-8 check.
SnapshotResult<void> make_empty_private_file(const std::string& path) {
  if (!platform::is_valid_utf8(path)) return Err(SnapshotError::io(IoError::other(path + " is not UTF-8")));
  auto fd = platform::open_file(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (!fd) return Err(SnapshotError::io(std::move(fd).error()));
  return {};
}

// VACUUM INTO under the watchdog; a cancellation stored by the watchdog wins over SQLite's error.
SnapshotResult<std::chrono::nanoseconds> vacuum_into(const std::string& index_path, const std::string& copy_path,
                                                     CopyWatch& watch) {
  auto live = sql::Conn::open(index_path, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
  if (!live) return Err(SnapshotError::db(std::move(live).error()));
  if (auto r = names::register_name_key(live->raw()); !r) return Err(SnapshotError::from_sql(r.error(), live->raw()));
  // Set after opening and registration, so the time measured and limited covers the copying alone.
  watch.started = watch.clock();
  install_watchdog(live->raw(), watch);
  auto ran = [&]() -> sql::SqlResult<void> {
    PELK_ASSIGN(sql::Stmt s, live->prepare("VACUUM INTO ?1"));
    s.bind(1, copy_path);
    return s.run();
  }();
  // Removes the watchdog whether the statement succeeded or not, before the error is examined.
  sqlite3_progress_handler(live->raw(), 0, nullptr, nullptr);
  if (!ran) {
    // Without a slot, or with an empty one, nothing was cancelled through it and SQLite's own
    // error is reported. The lock guards the stored error while it is copied out.
    if (watch.slot) {
      std::lock_guard lock(watch.slot->mu);
      if (watch.slot->error) return Err(*watch.slot->error);
    }
    return Err(SnapshotError::from_sql(ran.error(), live->raw()));
  }
  return std::chrono::nanoseconds(watch.clock() - watch.started);
}

// The copy's quick check, map version, trimming and payload references, on its own connection.
SnapshotResult<void> trim(const std::string& copy_path, Copied& out) {
  auto opened = sql::Conn::open(copy_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
  if (!opened) return Err(SnapshotError::db(std::move(opened).error()));
  sql::Conn& copy = *opened;
  auto mapped = [&](const sql::SqlError& e) { return SnapshotError::from_sql(e, copy.raw()); };
  if (auto r = names::register_name_key(copy.raw()); !r) return Err(mapped(r.error()));

  // A healthy database answers with the single row "ok"; otherwise the first row describes a
  // problem and goes into the error. No row at all also counts as corrupt.
  auto check = copy.query_text("PRAGMA quick_check");
  if (!check) return Err(mapped(check.error()));
  if (check->value_or("") != "ok")
    return Err(SnapshotError::corrupt("the copy failed quick_check: " + check->value_or("")));

  // Must be read before the deletion below, which changes it through triggers. A missing value
  // counts as 0.
  auto version = copy.query_int("SELECT v FROM map_version");
  if (!version) return Err(mapped(version.error()));
  out.map_version = static_cast<uint64_t>(version->value_or(0));

  // A payload being collected is going away: a restore must not find blocks pointing into it,
  // unless a compaction of this Mac holds it (its blocks are still read from there).
  if (auto r = copy.exec(
          "DELETE FROM locations WHERE okey IN (SELECT okey FROM payload_claims\n"
          "                                                     WHERE okey NOT IN (SELECT okey FROM compaction_holds))");
      !r)
    return Err(mapped(r.error()));
  // The triggers counted those deletions; the image carries the version the live index had.
  if (auto r = copy.run("UPDATE map_version SET v = ?1", static_cast<int64_t>(out.map_version)); !r)
    return Err(mapped(r.error()));

  // Runs after the deletion, so dropped locations no longer contribute. Locations whose hash has
  // no block are left out, and DISTINCT lists a payload once however many blocks it holds.
  auto s = copy.prepare(
      "SELECT DISTINCT l.okey FROM locations l WHERE EXISTS (SELECT 1 FROM blocks b WHERE b.hash = l.hash)");
  if (!s) return Err(mapped(s.error()));
  for (;;) {
    auto row = s->step();
    if (!row) return Err(mapped(row.error()));
    if (!*row) break;
    if (auto key = s->opt_text(0)) out.refs.push_back(std::move(*key));
  }
  return {};
}

// Least significant byte first: 258 is stored as 02 01 followed by six zero bytes.
void put_u64(uint8_t* at, uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The header is laid out as 12 nonce bytes, 8 magic bytes, 1 flag byte and the 8-byte length,
// which puts the length at offset 12 + 8 + 1 = 21.
SnapshotResult<void> read_body(const std::string& copy_path, Copied& out) {
  auto fd = platform::open_file(copy_path, O_RDONLY | O_CLOEXEC);
  if (!fd) return Err(SnapshotError::io(std::move(fd).error()));
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return Err(SnapshotError::io(IoError::last("stat " + copy_path)));
  uint64_t s = static_cast<uint64_t>(st.st_size);
  // Reserving the tag's 16 bytes now also covers the one extra byte read below, so the buffer is
  // not reallocated while it is filled, nor when a tag is appended.
  out.body.reserve(s + kBodyHeader + kTag);
  out.body.assign(kNonce, 0);
  out.body.insert(out.body.end(), std::begin(kBodyMagic), std::end(kBodyMagic));
  out.body.push_back(0);
  out.body.resize(kBodyHeader);
  put_u64(out.body.data() + 21, s);
  // One more byte than expected is asked for, so that a file that grew shows.
  out.body.resize(kBodyHeader + s + 1);
  auto got = platform::pread_full(fd->get(), out.body.data() + kBodyHeader, s + 1, 0, copy_path);
  if (!got) return Err(SnapshotError::io(std::move(got).error()));
  out.body.resize(kBodyHeader + *got);
  // For an expected size of 4096, a file that grew yields 4097 bytes and one that shrank yields
  // fewer; both are refused, since the header already states 4096.
  if (out.body.size() != s + kBodyHeader)
    return Err(SnapshotError::corrupt("the copy changed size while it was read: " + std::to_string(s) +
                                      " bytes became " + std::to_string(out.body.size() - kBodyHeader)));
  out.size = s;
  out.image_hash = cipher::block_hash(std::span<const uint8_t>(out.body).subspan(kBodyHeader, s));
  return {};
}

}  // namespace

// `watch` is taken by value, so the start time set during the vacuum stays local to this call.
SnapshotResult<Copied> copy_index(const std::string& index_path, const std::string& work_folder, CopyWatch watch) {
  std::string copy_path = platform::join(work_folder, "copy.sqlite");
  PELK_TRY(make_empty_private_file(copy_path));
  Copied out;
  PELK_ASSIGN(out.copy_time, vacuum_into(index_path, copy_path, watch));
  PELK_FAULT_POINT("snapshot_copy.vacuumed");
  PELK_TRY(trim(copy_path, out));
  PELK_TRY(read_body(copy_path, out));
  return out;
}

}  // namespace pelk::snapshot

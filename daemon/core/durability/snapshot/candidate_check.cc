/*
 * Turns one candidate into a staged, reset index or into a reason to reject it. The body is
 * fetched, compared with its digest, decrypted and written to the staging folder; the staged file
 * is then checked, sampled, reset and opened as an index. gather has to read the snapshot's rows
 * before reset_copy changes them. A failure to write the staged file is returned as an error,
 * while an SQL failure on the staged copy counts against the candidate.
 */
#include "daemon/core/durability/snapshot/candidate_check.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "daemon/core/durability/snapshot/check_empty.h"
#include "daemon/core/durability/snapshot/invariants.h"
#include "daemon/core/durability/snapshot/names.h"
#include "daemon/core/durability/snapshot/sampled_blocks.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/names/name_key.h"
#include "daemon/core/index/paths.h"
#include "daemon/core/sealing/cipher/derive.h"
#include "platform/crypto.h"
#include "platform/files.h"

namespace pelk::snapshot {
namespace {

// Eight bytes long, so the flags byte sits at offset 8 and the length at offsets 9 to 16, which
// adds up to the 17 of kPlainHeader.
constexpr std::string_view kMagic = "pelkidx2";
// Magic, flags and the image's length, in front of the image in the plaintext.
constexpr size_t kPlainHeader = 17;

// Decrypted bytes never outlive their use: whatever way the check leaves, the buffer is zeroed.
struct Wiped {
  // Refers to the caller's buffer, which must outlive this object. check_candidate declares it
  // after the fetch result, so it is destroyed first.
  Bytes& bytes;
  ~Wiped() { wipe(); }
  // May run early and again from the destructor. The buffer keeps its size, so spans into it stay
  // in range but read as zeros.
  void wipe() {
    // Unlike a memset just before the memory is freed, explicit_bzero is not optimised away.
    if (!bytes.empty()) explicit_bzero(bytes.data(), bytes.size());
  }
};

Verdict reject(std::string reason) { return Rejected{std::move(reason)}; }
Verdict unreadable(const std::string& what) { return reject("not an index this build can read: " + what); }

// Starts with the highest byte, p[7], and shifts it up as the lower ones follow: the bytes 02 01
// and six zeros give 0x0102, which is 258.
uint64_t le64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

SnapshotResult<void> stage(const std::string& path, std::span<const uint8_t> image) {
  // Candidates are staged at the same path one after another. SQLite could apply a leftover -wal
  // or -journal to the new image, so the side files go first. A file that does not exist is no
  // error here, as the result of unlink is ignored.
  for (const char* suffix : {"", "-wal", "-shm", "-journal", ".lifecycle-lock", ".writer-lock"})
    ::unlink(sidecar(path, suffix).c_str());
  // The image is decrypted data, hence the owner-only mode.
  auto fd = platform::open_nofollow(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!fd) return Err(SnapshotError::io(fd.error()));
  if (auto w = platform::write_all(fd->get(), image, path); !w) return Err(SnapshotError::io(w.error()));
  if (auto f = platform::full_flush(fd->get(), path); !f) return Err(SnapshotError::io(f.error()));
  // Closed by hand so that a failing close is reported. release gives up ownership first, so the
  // descriptor is not closed twice.
  if (::close(fd->release()) != 0) return Err(SnapshotError::io(IoError::last("closing " + path)));
  return {};
}

// Facts read from the copy before its reset: hole_ids and files end up in Passed, refs_known is
// handed to reset_copy.
struct Gathered {
  std::vector<int64_t> hole_ids;
  uint64_t files = 0;
  std::set<uint64_t> refs_known;
};

sql::SqlResult<Gathered> gather(sql::Conn& conn) {
  Gathered g;
  {
    // A hole is a live file with a block whose hash has no location. DISTINCT yields a file once,
    // even if three of its blocks lack one.
    PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT DISTINCT b.file_id FROM blocks b JOIN files f ON f.id = b.file_id "
                                          "WHERE f.displaced IS NULL AND NOT EXISTS "
                                          "(SELECT 1 FROM locations l WHERE l.hash = b.hash) ORDER BY b.file_id"));
    while (true) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      g.hole_ids.push_back(s.int64(0));
    }
  }
  PELK_ASSIGN(auto files, conn.query_int("SELECT COUNT(*) FROM files WHERE dir = 0 AND displaced IS NULL"));
  g.files = static_cast<uint64_t>(files.value_or(0));
  PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT generation FROM snapshot_generations WHERE refs_known = 1"));
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    g.refs_known.insert(static_cast<uint64_t>(s.int64(0)));
  }
  return g;
}

// What SQLite's own checks say: nothing when they pass, else the reason.
sql::SqlResult<std::optional<std::string>> structure(sql::Conn& conn) {
  {
    // A sound database gives the single row "ok", a damaged one a row per problem. All rows are
    // collected, and two problems are reported as "first; second".
    PELK_ASSIGN(sql::Stmt s, conn.prepare("PRAGMA integrity_check"));
    std::vector<std::string> said;
    while (true) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      said.push_back(s.text(0));
    }
    if (said.size() != 1 || said[0] != "ok") {
      std::string all;
      for (const std::string& line : said) all += (all.empty() ? "" : "; ") + line;
      return std::optional<std::string>("integrity_check: " + all);
    }
  }
  PELK_ASSIGN(auto table, conn.query_text("SELECT \"table\" FROM pragma_foreign_key_check LIMIT 1"));
  if (table) return std::optional<std::string>("foreign_key_check: rows in " + *table + " reference nothing");
  return invariants(conn);
}

}  // namespace

std::string staged_index(const std::string& staging) { return platform::join(staging, "index.sqlite"); }

SnapshotResult<Verdict> check_candidate(const CandidateCheck& check, const Candidate& candidate) {
  const std::string key = body_key(check.prefix, check.cipher, candidate.generation, candidate.id);
  auto fetched = check.store.get(key, candidate.len);
  if (!fetched) {
    const StoreError& e = fetched.error();
    // Missing or bad content condemns this candidate alone, so an older one can still be tried.
    // Other store errors say nothing about the candidate and are returned as errors.
    if (e.kind == StoreError::Kind::Missing) return reject("named, but gone from the backend");
    if (e.kind == StoreError::Kind::Content) return reject(e.text());
    return Err(SnapshotError::from_store(e));
  }
  Bytes& body = fetched->bytes;
  // Length and digest are taken now because decryption works in place and overwrites the sealed
  // bytes. The digest also goes into Installed, which a listed candidate could not fill from its
  // own fields.
  const uint64_t sealed_len = body.size();
  const Digest digest = cipher::block_hash(body);
  if (candidate.digest && (*candidate.digest != digest || sealed_len != candidate.len))
    return reject(std::to_string(sealed_len) + " bytes that are not the generation HEAD records");

  // Set up before decryption, so that the early returns below wipe the buffer too.
  Wiped wiped{body};
  const std::string aad = body_aad(check.cipher, candidate.generation, candidate.id);
  if (!check.cipher.open_snapshot_in_place(platform::as_bytes(aad), body))
    return reject(std::to_string(sealed_len) +
                  " bytes that do not open under this key: truncated, tampered with, or sealed by another key");
  // std::min keeps subspan in range for a body shorter than 12 bytes; plain is then empty and
  // fails the size test that follows.
  std::span<const uint8_t> plain = std::span<const uint8_t>(body).subspan(std::min<size_t>(body.size(), 12));
  // The size is tested first, so the reads after it stay inside the buffer. The recorded length
  // must match exactly: 1017 bytes of plain must record 1000, so both a cut and a trailing byte
  // are refused.
  if (plain.size() < kPlainHeader || std::memcmp(plain.data(), kMagic.data(), kMagic.size()) != 0 || plain[8] != 0 ||
      le64(plain.data() + 9) != plain.size() - kPlainHeader)
    return reject("opens, but is not an index snapshot this build can read");

  const std::string staged = staged_index(check.staging);
  auto staged_ok = stage(staged, plain.subspan(kPlainHeader));
  // Wiped before the result is looked at, so that neither outcome keeps decrypted bytes in memory
  // through the long checks. plain points into this buffer and must not be read from here on.
  wiped.wipe();
  if (!staged_ok) return std::move(staged_ok).failure();

  // A listed candidate has no time, which is recorded as 0.
  Installed installed{candidate.generation, digest, candidate.at.value_or(0)};
  std::vector<uint64_t> retained = check.retained;
  // Without HEAD's list the candidate is the one generation known to exist, so candidate 9 gives
  // {9}.
  if (retained.empty()) retained.push_back(candidate.generation);
  Gathered gathered;
  {
    // The enclosing scope closes this connection before Index::open opens the same file.
    auto conn = sql::Conn::open(staged, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    if (!conn) return unreadable(conn.error().display());
    if (auto r = names::register_name_key(conn->raw()); !r) return unreadable(r.error().display());
    // The checks and the reset walk every table of a copy that may hold millions of objects; with
    // SQLite's default 2 MB page cache the reset's index updates spill pages to the file and read
    // them back (42 s against 16 s for a million objects). The connection lives only for this check.
    if (auto r = conn->exec("PRAGMA cache_size = -262144;"); !r) return unreadable(r.error().display());
    auto found = structure(*conn);
    if (!found) return unreadable(found.error().display());
    if (*found) return reject(**found);

    // Failing to draw sample points or to reach the store is an error, whereas samples that
    // judge_samples objects to reject the candidate.
    auto points = check.sample_points();
    if (!points) return Err(SnapshotError::io(points.error()));
    auto samples = sample_at(*conn, *points);
    if (!samples) return unreadable(samples.error().display());
    auto verdicts = check_samples(check.store, check.cipher, *samples);
    if (!verdicts) return Err(SnapshotError::from_store(verdicts.error()));
    if (auto reason = judge_samples(key, *verdicts)) return reject(*reason);

    auto g = gather(*conn);
    if (!g) return unreadable(g.error().display());
    gathered = std::move(g).value();
    if (auto r = reset_copy(*conn, installed, retained, gathered.refs_known); !r) return unreadable(r.error().display());
  }

  Passed passed{installed, gathered.files, {}};
  auto index = index::Index::open(staged);
  if (!index) return reject("does not open as an index: " + index.error().display());
  // Ids become paths only now because path_of_id runs on the opened index. If the lookup yields no
  // path, the hole is still listed, for example as "file id 42".
  for (int64_t id : gathered.hole_ids) {
    auto path = index::path_of_id(index->conn(), id);
    passed.holes.push_back(path && *path ? **path : "file id " + std::to_string(id));
  }
  return Verdict(std::move(passed));
}

}  // namespace pelk::snapshot

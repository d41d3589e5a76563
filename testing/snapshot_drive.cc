/*
 * Puts a snapshot test's starting state in place and reads back what the code under test left
 * behind. The constructor makes the index file and lets its own handle go; after that each
 * bookkeeping helper opens a connection through conn() and drops it on return. What the helpers
 * share is therefore the file on disk and the cipher, which put_head seals with and from which
 * both kinds of object key are built. A setup step that fails ends the process, so callers get no
 * error to check.
 */
#include "testing/snapshot_drive.h"

#include <cstdlib>
#include <cstdio>

#include "daemon/core/durability/snapshot/names.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/names/name_key.h"
#include "platform/crypto.h"

namespace pelk::testing {
namespace {

// Repeats the seed in each byte: seed 7 gives 7, 7, 7 and so on. Two drives made with the same
// seed hold the same key.
cipher::Key key_of(uint8_t seed) {
  cipher::Key key{};
  key.fill(seed);
  return key;
}

// Ending the process is what lets callers use a result straight after its check. It takes down the
// whole test binary, not just the current test.
[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "snapshot drive fixture: %s\n", what.c_str());
  std::abort();
}

// Fits results whose error has a `message`. Index::open and the store report errors of another
// shape, so those callers test the result and call fail themselves.
template <class R>
void must(const R& r, const char* what) {
  if (!r.ok()) fail(std::string(what) + ": " + r.error().message);
}

}  // namespace

// index_path_ is joined from dir_, so dir_ has to stay declared first; that order also makes the
// folder go last.
SnapshotDrive::SnapshotDrive(uint8_t key_seed)
    : dir_("snapdrive"), index_path_(dir_.join("index.sqlite")), cipher_(key_of(key_seed)) {
  auto index = index::Index::open(index_path_);
  if (!index) fail("opening the index: " + index.error().display());
}

sql::Conn SnapshotDrive::conn() const {
  auto c = index::open_connection(index_path_);
  must(c, "opening a connection");
  must(names::register_name_key(c->raw()), "registering the name key");
  return std::move(c).value();
}

snapshot::Generation SnapshotDrive::entry(uint64_t generation, uint8_t tag, uint64_t at) {
  snapshot::Generation g;
  g.generation = generation;
  g.at = at;
  g.len = 1000 + generation;
  // Tag and number are summed, so generation 3 with tag 1 and generation 4 with tag 0 both fill
  // with 4; writing the tag into byte 0 keeps their ids apart. The cast wraps, so under one tag
  // generations 256 apart get the same id and digest.
  g.id.fill(static_cast<uint8_t>(generation + tag));
  g.id[0] = tag;
  g.digest.fill(static_cast<uint8_t>(0x40 + generation + tag));
  g.digest[0] = tag;
  g.parent.fill(static_cast<uint8_t>(0x3f + generation + tag));
  return g;
}

void SnapshotDrive::put_head(snapshot::Store& store, const std::vector<snapshot::Generation>& list) const {
  snapshot::Bytes plain = snapshot::encode_head(list);
  // Turns `plain` into the sealed bytes where it lies, so the put below has to come after it.
  if (!cipher_.seal_snapshot_in_place(platform::as_bytes(snapshot::head_aad(cipher_)), plain)) fail("sealing HEAD");
  if (auto r = store.put(head_key(), plain); !r) fail("putting HEAD: " + r.error().text());
}

void SnapshotDrive::put_bodies(snapshot::Store& store, const std::vector<snapshot::Generation>& list) const {
  for (const auto& g : list) {
    // The object is 64 bytes long whatever the entry's len says, which for generation 3 made by
    // entry() is 1003.
    snapshot::Bytes stand_in(64, static_cast<uint8_t>(g.generation));
    if (auto r = store.put(body_key(g), stand_in); !r) fail("putting a body: " + r.error().text());
  }
}

std::string SnapshotDrive::body_key(const snapshot::Generation& g) const {
  return snapshot::body_key(kSnapshotPrefix, cipher_, g.generation, g.id);
}

std::string SnapshotDrive::head_key() const { return snapshot::head_key(kSnapshotPrefix, cipher_); }

void SnapshotDrive::set_lineage(const snapshot::Generation& g, uint64_t map_version) const {
  sql::Conn c = conn();
  // `only` gets the constant 0 in each call, so a second call meets the first one's key value
  // instead of adding to a history.
  must(c.run("INSERT OR REPLACE INTO snapshot_state (only, generation, digest, map_version, at) VALUES (0, ?1, ?2, ?3, ?4)",
             static_cast<int64_t>(g.generation), sql::Blob{g.digest}, static_cast<int64_t>(map_version),
             static_cast<int64_t>(g.at)),
       "writing the lineage");
}

void SnapshotDrive::set_passed_over(const snapshot::Generation& g) const {
  sql::Conn c = conn();
  must(c.run("INSERT OR REPLACE INTO snapshot_passed_over (only, generation, digest) VALUES (0, ?1, ?2)",
             static_cast<int64_t>(g.generation), sql::Blob{g.digest}),
       "writing the passed-over mark");
}

void SnapshotDrive::add_retained(uint64_t generation, bool refs_known) const {
  sql::Conn c = conn();
  // A plain INSERT: a row that breaks a constraint ends the test instead of replacing what was
  // there.
  must(c.run("INSERT INTO snapshot_generations (generation, refs_known) VALUES (?1, ?2)",
             static_cast<int64_t>(generation), refs_known),
       "writing a retained generation");
}

void SnapshotDrive::add_ref(const std::string& okey, uint64_t generation) const {
  sql::Conn c = conn();
  must(c.run("INSERT INTO snapshot_refs (okey, generation) VALUES (?1, ?2)", okey, static_cast<int64_t>(generation)),
       "writing a reference");
}

void SnapshotDrive::set_pending(uint64_t generation, const snapshot::BodyId& id,
                                std::optional<snapshot::Digest> digest) const {
  sql::Conn c = conn();
  must(c.run("INSERT OR REPLACE INTO snapshot_pending (only, generation, id, at, digest) VALUES (0, ?1, ?2, 0, ?3)",
             static_cast<int64_t>(generation), sql::Blob{id},
             digest ? std::optional<sql::Blob>(sql::Blob{*digest}) : std::nullopt),
       "writing the pending row");
}

std::vector<std::pair<uint64_t, bool>> SnapshotDrive::retained() const {
  sql::Conn c = conn();
  auto s = c.prepare("SELECT generation, refs_known FROM snapshot_generations ORDER BY generation");
  must(s, "reading retained generations");
  std::vector<std::pair<uint64_t, bool>> out;
  while (s->step().value_or(false)) out.emplace_back(s->int64(0), s->int64(1) != 0);
  return out;
}

std::vector<std::pair<std::string, uint64_t>> SnapshotDrive::refs() const {
  sql::Conn c = conn();
  // Sorted by generation first although the pair starts with the key: ("b", 1) comes before ("a",
  // 2). Expected lists must follow that order.
  auto s = c.prepare("SELECT okey, generation FROM snapshot_refs ORDER BY generation, okey");
  must(s, "reading references");
  std::vector<std::pair<std::string, uint64_t>> out;
  while (s->step().value_or(false)) out.emplace_back(s->text(0), s->int64(1));
  return out;
}

bool SnapshotDrive::has_pending() const {
  sql::Conn c = conn();
  auto n = c.query_int("SELECT COUNT(*) FROM snapshot_pending");
  must(n, "counting pending rows");
  return n->value_or(0) > 0;
}

bool SnapshotDrive::has_passed_over() const {
  sql::Conn c = conn();
  auto n = c.query_int("SELECT COUNT(*) FROM snapshot_passed_over");
  must(n, "counting passed-over marks");
  return n->value_or(0) > 0;
}

// Reads through snapshot::lineage instead of SQL of its own; an empty optional is an answer, while
// an error ends the process.
std::optional<snapshot::Lineage> SnapshotDrive::lineage() const {
  sql::Conn c = conn();
  auto l = snapshot::lineage(c);
  if (!l) fail("reading the lineage: " + l.error().text());
  return *l;
}

}  // namespace pelk::testing

// Index reads of namespace entries, listings and drive paths.
#include <climits>

#include "daemon/core/index/index.h"
#include "daemon/core/index/names/name_key.h"
#include "daemon/core/index/paths.h"

namespace pelk::index {
namespace {

// SQLite takes a signed LIMIT and reads a negative one as no limit. A plain cast would turn 2^63
// into a negative number; here it becomes INT64_MAX.
int64_t clamp_limit(uint64_t limit) {
  return limit > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(limit);
}

// The tail is pasted into the SQL as it is, so it must be fixed text, with values passed as bound
// parameters. The files table has the alias f, which both column lists rely on.
std::string entry_sql(const char* tail, bool with_generation) {
  return std::string("SELECT ") + (with_generation ? kEntryColumnsWithGeneration : kEntryColumns) + " FROM files f " +
         tail;
}

// Steps the statement to its end and reads each row as Row. The type must match the columns
// selected: EntryAt needs the list with the generation, because in the shorter one position 10 is
// the uploading-elsewhere flag and would be read as a generation.
template <class Row>
IndexResult<std::vector<Row>> collect(sql::Stmt& s) {
  std::vector<Row> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    if constexpr (std::is_same_v<Row, EntryAt>) {
      out.push_back(row_to_entry_at(s));
    } else {
      out.push_back(row_to_entry(s));
    }
  }
  return out;
}

}  // namespace

// Finds the row whether it is live or displaced; the listings below leave displaced rows out.
IndexResult<std::optional<FileEntry>> NamespaceOps::entry(int64_t id) {
  PELK_ASSIGN(sql::Stmt s, conn_.prepare(entry_sql("WHERE f.id = ?1", false)));
  s.bind(1, id);
  PELK_ASSIGN(bool row, s.step());
  if (!row) return std::optional<FileEntry>();
  return std::optional<FileEntry>(row_to_entry(s));
}

// The whole listing at once, in name order. The test on the id keeps a folder that is its own
// parent out of its own listing.
IndexResult<std::vector<FileEntry>> NamespaceOps::children(int64_t folder) {
  PELK_ASSIGN(sql::Stmt s, conn_.prepare(entry_sql(
                               "WHERE f.parent = ?1 AND f.id != ?1 AND f.displaced IS NULL ORDER BY f.name", false)));
  s.bind(1, folder);
  return collect<FileEntry>(s);
}

// Pages by name instead of by offset: the caller passes the last name it received, or an empty one
// to start. With a, b and c and a limit of 2, the first page is a, b, and the page after b is c.
// Rows added or removed between pages do not shift the rest.
IndexResult<std::vector<EntryAt>> NamespaceOps::children_page(int64_t folder, std::string_view after,
                                                              uint64_t limit) {
  PELK_ASSIGN(sql::Stmt s, conn_.cached(entry_sql("WHERE f.parent = ?1 AND f.id != ?1 AND f.displaced IS NULL "
                                                  "AND f.name > ?2 ORDER BY f.name LIMIT ?3",
                                                  true)));
  s.bind(1, folder).bind(2, after).bind(3, clamp_limit(limit));
  return collect<EntryAt>(s);
}

// Pages through live rows of all folders by id, continuing after the last id received. The root is
// left out, and a negative start counts as 0.
IndexResult<std::vector<EntryAt>> NamespaceOps::live_page(int64_t after, uint64_t limit) {
  PELK_ASSIGN(sql::Stmt s, conn_.cached(entry_sql(
                               "WHERE f.id > ?1 AND f.id != 0 AND f.displaced IS NULL ORDER BY f.id LIMIT ?2", true)));
  s.bind(1, after < 0 ? int64_t{0} : after).bind(2, clamp_limit(limit));
  return collect<EntryAt>(s);
}

// Compares the folded key of the name with the stored name_key, so a spelling that folds to the
// same key finds the row; the entry carries the name as stored.
IndexResult<std::optional<EntryAt>> NamespaceOps::child_named(int64_t folder, std::string_view name) {
  PELK_ASSIGN(sql::Stmt s, conn_.cached(entry_sql(
                               "WHERE f.parent = ?1 AND f.id != ?1 AND f.name_key = ?2 AND f.displaced IS NULL", true)));
  s.bind(1, folder).bind(2, names::fold::key(name));
  PELK_ASSIGN(bool row, s.step());
  if (!row) return std::optional<EntryAt>();
  return std::optional<EntryAt>(row_to_entry_at(s));
}

IndexResult<std::optional<ItemSpan>> NamespaceOps::span(int64_t id) {
  PELK_ASSIGN(sql::Stmt s, conn_.prepare("SELECT name, dir, size FROM files WHERE id = ?1"));
  s.bind(1, id);
  PELK_ASSIGN(bool row, s.step());
  if (!row) return std::optional<ItemSpan>();
  return std::optional<ItemSpan>(ItemSpan{s.text(0), s.int64(1) != 0, s.int64(2)});
}

IndexResult<std::optional<std::string>> NamespaceOps::path_of(int64_t id) { return path_of_id(conn_, id); }

// Answers nothing for a missing or displaced row. Only the row itself is tested, not the folders
// above it.
IndexResult<std::optional<std::string>> NamespaceOps::live_path_of(int64_t id) {
  PELK_ASSIGN(sql::Stmt s, conn_.prepare("SELECT displaced FROM files WHERE id = ?1"));
  s.bind(1, id);
  PELK_ASSIGN(bool row, s.step());
  if (!row || !s.is_null(0)) return std::optional<std::string>();
  // Ends this statement's read before the path lookup runs on the same connection.
  s.reset();
  return path_of_id(conn_, id);
}

// The root row, id 0, does not count, while a displaced row does.
IndexResult<bool> NamespaceOps::is_empty() {
  PELK_ASSIGN(auto any, conn_.query_int("SELECT EXISTS (SELECT 1 FROM files WHERE id != 0)"));
  return any.value_or(0) == 0;
}

IndexResult<std::optional<std::string>> NamespaceOps::public_id(int64_t id) {
  PELK_ASSIGN(auto key, conn_.query_text("SELECT public_id FROM files WHERE id = ?1", id));
  return key;
}

// The item's public id first, then its parent folder's. Both come from one joined row, so a
// missing item or a missing parent gives an empty answer.
IndexResult<std::optional<std::pair<std::string, std::string>>> NamespaceOps::public_ids(int64_t id) {
  using Pair = std::pair<std::string, std::string>;
  PELK_ASSIGN(sql::Stmt s, conn_.prepare("SELECT f.public_id, p.public_id FROM files f JOIN files p ON p.id = f.parent "
                                         "WHERE f.id = ?1"));
  s.bind(1, id);
  PELK_ASSIGN(bool row, s.step());
  if (!row) return std::optional<Pair>();
  return std::optional<Pair>(Pair{s.text(0), s.text(1)});
}

// Unlike public_id, which reads a row in either state, this lookup finds live rows only.
IndexResult<std::optional<int64_t>> NamespaceOps::live_by_public_id(std::string_view public_id) {
  PELK_ASSIGN(auto id, conn_.query_int("SELECT id FROM files WHERE public_id = ?1 AND displaced IS NULL", public_id));
  return id;
}

}  // namespace pelk::index

// Index::search: live items whose names contain every word of a query, below a scope, by id.
#include <cstdio>
#include <vector>

#include "daemon/core/index/index.h"
#include "daemon/core/index/search/plan.h"

namespace pelk::index {
namespace {

constexpr int64_t kMostListedFolders = 10000;
constexpr int64_t kSmallScopeRows = 2001;
// SQLite refuses an expression nested a thousand deep, which a chain of that many LIKE groups is;
// past this many, the rest travel as one parameter and are tested row by row (below).
constexpr size_t kInlineLikeGroups = 64;

// The remaining groups as a JSON list of lists of patterns. Planned words are UTF-8 without NUL,
// so only the quote, the backslash and control characters need escapes.
std::string json_groups(const std::vector<std::vector<std::string>>& groups, size_t from) {
  std::string out = "[";
  for (size_t g = from; g < groups.size(); ++g) {
    out += g == from ? "[" : ",[";
    for (size_t i = 0; i < groups[g].size(); ++i) {
      out += i ? ",\"" : "\"";
      for (char c : groups[g][i]) {
        if (c == '"' || c == '\\') {
          out += '\\';
          out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += hex;
        } else {
          out += c;
        }
      }
      out += '"';
    }
    out += "]";
  }
  return out + "]";
}

bool holds_nul(const search::Plan& plan) {
  if (plan.fts && plan.fts->find('\0') != std::string::npos) return true;
  for (const auto& group : plan.likes) {
    for (const std::string& pattern : group) {
      if (pattern.find('\0') != std::string::npos) return true;
    }
  }
  return false;
}

struct Param {
  bool text = false;
  int64_t number = 0;
  std::string words;
};

}  // namespace

IndexResult<std::vector<FileEntry>> NamespaceOps::search(std::string_view query, int64_t scope, int64_t after,
                                                         uint64_t limit) {
  search::Plan plan = search::plan(query);
  std::vector<FileEntry> out;
  if (plan.likes.empty() && !plan.fts) return out;
  // No name holds a NUL, so a word holding one matches nothing, and neither does the query.
  if (holds_nul(plan)) return out;

  enum class Scope { Whole, Listed, Recursive } shape = Scope::Whole;
  bool small = false;
  std::vector<int64_t> folders;
  if (scope != 0) {
    PELK_ASSIGN(sql::Stmt s, conn_.cached(
        "WITH RECURSIVE scope(id) AS (SELECT ?1 UNION SELECT f.id FROM files f INDEXED BY files_folders JOIN scope ON f.parent = scope.id "
        "WHERE f.dir = 1 AND f.displaced IS NULL AND f.id != f.parent) SELECT id FROM scope LIMIT ?2"));
    s.bind(1, scope).bind(2, kMostListedFolders + 1);
    while (true) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      folders.push_back(s.int64(0));
    }
    if (static_cast<int64_t>(folders.size()) <= kMostListedFolders) {
      shape = Scope::Listed;
      PELK_ASSIGN(sql::Stmt count, conn_.prepare("SELECT COUNT(*) FROM (SELECT 1 FROM files WHERE parent IN (" +
                                                 search::marks(folders.size()) + ") LIMIT ?)"));
      int i = 0;
      for (int64_t id : folders) count.bind(++i, id);
      count.bind(++i, kSmallScopeRows);
      PELK_ASSIGN(bool row, count.step());
      small = row && count.int64(0) < kSmallScopeRows;
    } else {
      shape = Scope::Recursive;
    }
  }

  std::string text;
  std::vector<Param> params;
  auto number = [&](int64_t v) { params.push_back(Param{false, v, {}}); };
  auto words = [&](const std::string& v) { params.push_back(Param{true, 0, v}); };
  if (shape == Scope::Recursive) {
    text += "WITH RECURSIVE scope(id) AS (SELECT ? UNION SELECT f.id FROM files f INDEXED BY files_folders JOIN scope ON f.parent = scope.id "
            "WHERE f.dir = 1 AND f.displaced IS NULL AND f.id != f.parent) ";
    number(scope);
  }
  text += std::string("SELECT ") + kEntryColumns;
  bool by_fts = false;
  if (small) {
    text += " FROM files f INDEXED BY files_by_parent WHERE f.id > ?";
    number(after);
  } else if (plan.fts) {
    text += " FROM name_index CROSS JOIN files f ON f.id = name_index.rowid WHERE name_index MATCH ? AND "
            "name_index.rowid > ?";
    words(*plan.fts);
    number(after);
    by_fts = true;
  } else {
    text += " FROM files f WHERE f.id > ? AND f.id != 0";
    number(after);
  }
  text += " AND f.displaced IS NULL";
  for (size_t g = 0; g < plan.likes.size() && g < kInlineLikeGroups; ++g) {
    const auto& group = plan.likes[g];
    text += " AND (";
    for (size_t i = 0; i < group.size(); ++i) {
      text += i ? " OR f.name LIKE ? ESCAPE '\\'" : "f.name LIKE ? ESCAPE '\\'";
      words(group[i]);
    }
    text += ")";
  }
  if (plan.likes.size() > kInlineLikeGroups) {
    // No group of the rest may be without a pattern the name is LIKE.
    text += " AND NOT EXISTS (SELECT 1 FROM json_each(?) g WHERE NOT EXISTS (SELECT 1 FROM json_each(g.value) p "
            "WHERE f.name LIKE p.value ESCAPE '\\'))";
    words(json_groups(plan.likes, kInlineLikeGroups));
  }
  if (small && plan.fts) {
    text += " AND EXISTS (SELECT 1 FROM name_index WHERE name_index MATCH ? AND rowid = f.id)";
    words(*plan.fts);
  }
  if (shape == Scope::Listed) {
    text += " AND f.parent IN (" + search::marks(folders.size()) + ")";
    for (int64_t id : folders) number(id);
  } else if (shape == Scope::Recursive) {
    text += " AND f.parent IN (SELECT id FROM scope)";
  }
  text += by_fts ? " ORDER BY name_index.rowid LIMIT ?" : " ORDER BY f.id LIMIT ?";
  number(limit > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(limit));

  // A statement with a folder list has a text of its own per list length: prepared afresh.
  PELK_ASSIGN(sql::Stmt s, shape == Scope::Listed ? conn_.prepare(text) : conn_.cached(text));
  int i = 0;
  for (const Param& p : params) {
    if (p.text) {
      s.bind(++i, p.words);
    } else {
      s.bind(++i, p.number);
    }
  }
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    out.push_back(row_to_entry(s));
  }
  return out;
}

}  // namespace pelk::index

/*
 * Converts between drive paths and rows of the files table. The root is id 0 and has no row of its
 * own: it is the parent value at which the upward walk ends. Names are checked byte by byte, while
 * lookup in a folder goes by the folded name key.
 */
#include "daemon/core/index/paths.h"

#include <algorithm>

#include "daemon/core/index/names/name_key.h"

namespace pelk::index {

// "/" gives an empty list and "/a/b" gives {"a", "b"}. "/a/" and "/a//b" fail, since each has an
// empty component.
IndexResult<std::vector<std::string>> components(std::string_view path) {
  std::string whole(path);
  if (path.empty() || path[0] != '/') return Err(IndexError::BadPath{whole, "a drive path starts at the root with '/'"});
  std::vector<std::string> out;
  if (path == "/") return out;
  std::string_view rest = path.substr(1);
  while (true) {
    size_t slash = rest.find('/');
    // On the last component slash is npos, so substr takes all that is left.
    std::string_view c = rest.substr(0, slash);
    if (c == "." || c == "..") return Err(IndexError::BadPath{whole, "has a relative component"});
    if (c.empty()) return Err(IndexError::BadPath{whole, "has an empty component"});
    if (c.find('\0') != std::string_view::npos) return Err(IndexError::BadPath{whole, "has a NUL in a component"});
    if (c.size() > 255) return Err(IndexError::BadPath{whole, "has a component over 255 bytes"});
    out.emplace_back(c);
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  return out;
}

// Climbs parent links to the root. None means that the id or one of its ancestors has no row.
// Displaced rows are not filtered out.
IndexResult<std::optional<std::string>> path_of_id(sql::Conn& conn, int64_t id) {
  if (id == 0) return std::optional<std::string>("/");
  std::vector<std::string> names;
  int64_t at = id;
  while (true) {
    PELK_ASSIGN(sql::Stmt s, conn.cached("SELECT parent, name FROM files WHERE id = ?1"));
    s.bind(1, at);
    PELK_ASSIGN(bool row, s.step());
    if (!row) return std::optional<std::string>();
    // Checked before the push, so a chain of 1024 names still resolves and a 1025th row fails.
    // Without the bound, a cycle would loop forever.
    if (names.size() == 1024) return Err(IndexError::BadPath{"id " + std::to_string(id), "parent chain is a cycle"});
    names.push_back(s.text(1));
    at = s.int64(0);
    if (at == 0) break;
  }
  std::string out;
  // Names were gathered from the leaf upward, so they are joined in reverse.
  for (auto it = names.rbegin(); it != names.rend(); ++it) out += "/" + *it;
  return std::optional<std::string>(std::move(out));
}

// Names with the same folded key find the same row, and displaced rows are passed over.
IndexResult<std::optional<Child>> child(sql::Conn& conn, int64_t folder, std::string_view name) {
  PELK_ASSIGN(sql::Stmt s, conn.cached("SELECT id, dir FROM files WHERE parent = ?1 AND name_key = ?2 "
                                       "AND displaced IS NULL"));
  s.bind(1, folder).bind(2, names::fold::key(name));
  PELK_ASSIGN(bool row, s.step());
  if (!row) return std::optional<Child>();
  return std::optional<Child>(Child{s.int64(0), s.int64(1) != 0});
}

// Applies the same limits to a single name as components() does to each part of a path; 255 counts
// bytes, not characters.
bool is_one_component(std::string_view name) {
  return !name.empty() && name.size() <= 255 && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos && name != "." && name != "..";
}

}  // namespace pelk::index

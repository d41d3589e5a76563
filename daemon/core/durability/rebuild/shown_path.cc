/*
 * Cuts a path into its non-empty components and joins a tail of them behind a fixed prefix.
 */
#include "daemon/core/durability/rebuild/shown_path.h"

#include <vector>

namespace pelk::rebuild {

std::string in_root(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  size_t from = parts.empty() ? 0 : parts.size() - 1;
  // Walking backwards makes the last match win: /x/unreconciled/a/unreconciled/7 shows
  // unreconciled/7, and an empty path shows the bare prefix.
  for (size_t i = parts.size(); i-- > 0;) {
    if (parts[i] == "unreconciled") {
      from = i;
      break;
    }
  }
  std::string out = "<drive root>/";
  for (size_t i = from; i < parts.size(); ++i) {
    if (i > from) out += '/';
    out += parts[i];
  }
  return out;
}

}  // namespace pelk::rebuild

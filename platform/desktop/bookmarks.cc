/*
 * Converts between the sidebar's bookmarks file and a list of rows, and answers what path and name
 * a row stands for. Reading goes through parseBookmarks and writing through bookmarksText, so
 * changing the list means reading all rows, editing them and writing all of them back.
 */
#include "platform/desktop/bookmarks.h"

#include <sys/stat.h>

#include "platform/desktop/uri_text.h"
#include "platform/files.h"

namespace pelk::desktop {

std::optional<std::string> Bookmark::path() const {
  constexpr std::string_view kScheme = "file://";
  std::string_view u = uri;
  // substr stops at the end of a short URI, so one shorter than the scheme merely compares
  // unequal.
  if (u.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  u.remove_prefix(kScheme.size());
  // "file://localhost/x" names the same place as "file:///x"; any other host is not a local path.
  if (u.substr(0, 9) == "localhost") u.remove_prefix(9);
  if (u.empty() || u[0] != '/') return std::nullopt;
  return percentDecoded(u);
}

std::string Bookmark::name() const {
  if (!label.empty()) return label;
  if (auto p = path()) {
    std::string last = platform::last_component(*p);
    if (!last.empty()) return last;
  }
  return uri;
}

std::string fileUri(std::string_view path) { return "file://" + percentEncoded(path, "/"); }

std::vector<Bookmark> parseBookmarks(std::string_view text) {
  std::vector<Bookmark> rows;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line feed still counts as a row.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) {
      // The first space ends the URI, whose own spaces are written "%20"; later spaces belong to
      // the label, which is kept undecoded.
      size_t space = line.find(' ');
      Bookmark b;
      b.uri = std::string(line.substr(0, space));
      if (space != std::string_view::npos) b.label = std::string(line.substr(space + 1));
      // A line that begins with a space has no URI and is dropped.
      if (!b.uri.empty()) rows.push_back(std::move(b));
    }
    start = end + 1;
  }
  return rows;
}

std::string bookmarksText(const std::vector<Bookmark>& rows) {
  std::string out;
  for (const auto& r : rows) {
    out += r.uri;
    if (!r.label.empty()) out += " " + r.label;
    out += "\n";
  }
  return out;
}

IoResult<std::vector<Bookmark>> readBookmarks(const std::string& path) {
  auto text = platform::read_file(path);
  if (!text.ok()) {
    // Only a missing file means no rows. Other errors are passed on, so a caller does not take an
    // unreadable file for an empty one and write over its rows.
    if (text.error().is_not_found()) return std::vector<Bookmark>{};
    return Err(text.error());
  }
  return parseBookmarks(*text);
}

IoResult<void> writeBookmarks(const std::string& path, const std::vector<Bookmark>& rows) {
  PELK_TRY(platform::make_private_folder(platform::folder_of(path)));
  mode_t mode = 0600;
  struct stat st {};
  // Read before the replacement, while the old file can still be asked; 0600 stands when there is
  // none.
  if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 0777;
  return platform::replace_file(path, bookmarksText(rows), mode);
}

}  // namespace pelk::desktop

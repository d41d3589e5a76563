#include "platform/desktop/bookmarks.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/files.h"

namespace pelk::desktop {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

IoResult<void> makeFolders(const std::string& path) {
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return Err(IoError::last("mkdir " + part));
  }
  return {};
}

}  // namespace

std::optional<std::string> Bookmark::path() const {
  constexpr std::string_view kScheme = "file://";
  std::string_view u = uri;
  if (u.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  u.remove_prefix(kScheme.size());
  // "file://localhost/x" names the same place as "file:///x"; any other host is not a local path.
  if (u.substr(0, 9) == "localhost") u.remove_prefix(9);
  if (u.empty() || u[0] != '/') return std::nullopt;
  std::string out;
  for (size_t i = 0; i < u.size(); ++i) {
    if (u[i] != '%') {
      out.push_back(u[i]);
      continue;
    }
    if (i + 2 >= u.size()) return std::nullopt;
    int hi = hexValue(u[i + 1]);
    int lo = hexValue(u[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    const char c = static_cast<char>(hi * 16 + lo);
    if (c == '\0') return std::nullopt;
    out.push_back(c);
    i += 2;
  }
  return out;
}

std::string Bookmark::name() const {
  if (!label.empty()) return label;
  if (auto p = path()) {
    std::string last = platform::last_component(*p);
    if (!last.empty()) return last;
  }
  return uri;
}

std::string fileUri(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (unreserved(c) || c == '/') {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::vector<Bookmark> parseBookmarks(std::string_view text) {
  std::vector<Bookmark> rows;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) {
      size_t space = line.find(' ');
      Bookmark b;
      b.uri = std::string(line.substr(0, space));
      if (space != std::string_view::npos) b.label = std::string(line.substr(space + 1));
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
    if (text.error().is_not_found()) return std::vector<Bookmark>{};
    return Err(text.error());
  }
  return parseBookmarks(*text);
}

IoResult<void> writeBookmarks(const std::string& path, const std::vector<Bookmark>& rows) {
  PELK_TRY(makeFolders(platform::folder_of(path)));
  mode_t mode = 0600;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 0777;
  return platform::replace_file(path, bookmarksText(rows), mode);
}

}  // namespace pelk::desktop

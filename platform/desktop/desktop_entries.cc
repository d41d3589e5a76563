/*
 * Finds the desktop entry that opens a type by searching the XDG folders in order of precedence.
 * EntryPlaces::fromEnvironment turns the environment into folders and desktop names; the lookups
 * then work only from that value and the disk. defaultEntryFor walks the lists and accepts an id
 * only when entryFile finds its file. Nothing is cached, so each call reads the files again.
 */
#include "platform/desktop/desktop_entries.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/files.h"

namespace pelk::desktop {

namespace {

// Unset and empty come out alike, so both lead to the fallbacks in fromEnvironment.
std::string fromEnv(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Empty pieces are dropped: "a;;b;" gives a and b, and an empty list gives nothing.
std::vector<std::string> split(const std::string& list, char sep) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= list.size()) {
    size_t end = list.find(sep, at);
    if (end == std::string::npos) end = list.size();
    if (end > at) out.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// The result points into the argument's text and is valid only as long as that is. Dropping '\r'
// lets files with CRLF line ends read the same.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The value of `key` in group `group` of a key file's text.
std::optional<std::string> valueIn(std::string_view text, std::string_view group, std::string_view key) {
  bool inGroup = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trimmed(text.substr(at, end - at));
    at = end + 1;
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // The length is compared first, so the substr stays in range even for a lone "[": "Desktop
      // Entry" has 13 characters and its header must have 15.
      inGroup = line.size() == group.size() + 2 && line.substr(1, group.size()) == group && line.back() == ']';
      continue;
    }
    if (!inGroup) continue;
    const size_t eq = line.find('=');
    // The key must match whole, so "Name[de]=" does not answer for "Name".
    if (eq == std::string_view::npos || trimmed(line.substr(0, eq)) != key) continue;
    // Only the first '=' separates, so "Exec=env A=b app" gives "env A=b app". The first match
    // wins.
    return std::string(trimmed(line.substr(eq + 1)));
  }
  return std::nullopt;
}

bool isFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

EntryPlaces EntryPlaces::fromEnvironment() {
  const std::string home = fromEnv("HOME");
  EntryPlaces p;
  p.configHome = fromEnv("XDG_CONFIG_HOME");
  // With HOME empty as well the folder stays empty, and the later steps leave it out.
  if (p.configHome.empty() && !home.empty()) p.configHome = home + "/.config";
  p.configDirs = split(fromEnv("XDG_CONFIG_DIRS"), ':');
  if (p.configDirs.empty()) p.configDirs = {"/etc/xdg"};
  p.dataHome = fromEnv("XDG_DATA_HOME");
  if (p.dataHome.empty() && !home.empty()) p.dataHome = home + "/.local/share";
  p.dataDirs = split(fromEnv("XDG_DATA_DIRS"), ':');
  if (p.dataDirs.empty()) p.dataDirs = {"/usr/local/share", "/usr/share"};
  for (std::string name : split(fromEnv("XDG_CURRENT_DESKTOP"), ':')) {
    // List names carry the desktop in lower case: "GNOME" leads to gnome-mimeapps.list. The
    // unsigned char matters because tolower is undefined for negative values.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    p.desktops.push_back(std::move(name));
  }
  return p;
}

std::vector<std::string> EntryPlaces::applicationFolders() const {
  std::vector<std::string> out;
  if (!dataHome.empty()) out.push_back(dataHome + "/applications");
  for (const std::string& d : dataDirs) out.push_back(d + "/applications");
  return out;
}

std::optional<std::string> entryValue(std::string_view text, std::string_view key) {
  return valueIn(text, "Desktop Entry", key);
}

std::optional<std::string> entryFile(const EntryPlaces& places, const std::string& id) {
  if (id.empty() || id.find('/') != std::string::npos) return std::nullopt;
  for (const std::string& folder : places.applicationFolders()) {
    const std::string path = folder + "/" + id;
    // The first folder wins, so an entry in the person's data folder hides a system one with the
    // same id.
    if (isFile(path)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> defaultEntryFor(const EntryPlaces& places, const std::string& type) {
  // The lists in the order the desktop reads them: each folder's desktop lists before its
  // own, the person's folders before the system's, the configuration before the data.
  std::vector<std::string> lists;
  auto listsIn = [&](const std::string& folder) {
    if (folder.empty()) return;
    for (const std::string& d : places.desktops) lists.push_back(folder + "/" + d + "-mimeapps.list");
    lists.push_back(folder + "/mimeapps.list");
  };
  listsIn(places.configHome);
  for (const std::string& d : places.configDirs) listsIn(d);
  for (const std::string& folder : places.applicationFolders()) listsIn(folder);
  for (const std::string& folder : places.applicationFolders()) lists.push_back(folder + "/defaults.list");
  // With no default listed, any entry that says it opens the type, as the desktop database
  // (mimeinfo.cache) lists them.
  const size_t caches = lists.size();
  for (const std::string& folder : places.applicationFolders()) lists.push_back(folder + "/mimeinfo.cache");
  for (size_t i = 0; i < lists.size(); ++i) {
    const auto text = platform::read_file(lists[i]);
    // Most of these lists need not exist; one that cannot be read is passed over.
    if (!text.ok()) continue;
    // Below `caches` the files keep their ids under one group name, from it on under another; both
    // map a type to ids separated by ';'.
    const std::optional<std::string> ids = valueIn(*text, i < caches ? "Default Applications" : "MIME Cache", type);
    if (!ids) continue;
    for (const std::string& id : split(*ids, ';')) {
      // An id whose entry file is gone is skipped: "gone.desktop;b.desktop;" gives b.desktop, and
      // if neither exists the next list is tried.
      if (entryFile(places, id)) return id;
    }
  }
  return std::nullopt;
}

}  // namespace pelk::desktop

/*
 * Lists the folders where drive roots may be and collects the ids found in them. drive_homes
 * parses the config once, settles both settings and puts the default drives folder last;
 * ids_on_disk takes such a list and reads an id file in each home or, where that gives none, in
 * the entries one level down.
 */
#include "smb/adapter/service/drive_homes.h"

#include <dirent.h>

#include <cstdlib>
#include <map>
#include <string_view>

#include "platform/files.h"
#include "platform/text.h"
#include "platform/unicode.h"

namespace pelk::smb::adapter {
namespace {

std::string_view trim_all(std::string_view text, char c) {
  while (!text.empty() && text.front() == c) text.remove_prefix(1);
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

// The config file's settings: the first line with a key wins.
std::map<std::string, std::string> config_settings(const std::string& path) {
  std::map<std::string, std::string> out;
  auto text = platform::read_file(path);
  if (!text) return out;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // The npos case is split off because npos + 1 wraps to 0, and substr(0) would hand back the
    // same last line for ever.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = platform::trim_white_space(line);
    if (line.starts_with("export ")) line.remove_prefix(7);
    if (line.empty() || line.starts_with('#')) continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = platform::trim_white_space(line.substr(0, eq));
    std::string_view value = platform::trim_white_space(line.substr(eq + 1));
    // Double quotes go first, then single ones, so the order shows in nested quoting: "'/a'"
    // becomes /a, while '"/a"' keeps its double quotes. Quotes need not be paired.
    value = trim_all(trim_all(value, '"'), '\'');
    // try_emplace leaves an existing key alone, which is what makes the first line win.
    out.try_emplace(std::string(key), std::string(value));
  }
  return out;
}

// The id a drive root's "id" file holds, trimmed; empty when there is none.
std::string id_in(const std::string& root) {
  auto text = platform::read_file(platform::join(root, "id"));
  if (!text) return {};
  return std::string(platform::trim_white_space(*text));
}

}  // namespace

const char* process_environment(const char* name) { return std::getenv(name); }

std::vector<std::string> drive_homes(const platform::Places& places, const EnvironmentLookup& environment) {
  const auto config = config_settings(places.config());
  std::vector<std::string> homes;
  for (const char* name : {"PELKOS_ROOT", "PELKOS_DRIVES_DIR"}) {
    std::string value;
    const char* set = environment(name);
    // A variable set to nothing still takes this branch: it hides the config's value, and the
    // empty check below then leaves that home out.
    if (set != nullptr && platform::is_valid_utf8(set)) {
      value = set;
    } else if (auto it = config.find(name); it != config.end()) {
      value = it->second;
    }
    if (value.empty()) continue;
    homes.push_back(value.starts_with('/') ? value : platform::join("/", value));
  }
  homes.push_back(places.drives());
  return homes;
}

std::optional<std::set<std::string>> ids_on_disk(const std::vector<std::string>& homes) {
  std::set<std::string> ids;
  for (const std::string& home : homes) {
    // A home with its own id is a drive root, so its entries are not searched for further ids.
    if (std::string id = id_in(home); !id.empty()) {
      ids.insert(std::move(id));
      continue;
    }
    DIR* dir = ::opendir(home.c_str());
    if (dir == nullptr) continue;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (std::string id = id_in(platform::join(home, name)); !id.empty()) ids.insert(std::move(id));
    }
    ::closedir(dir);
  }
  if (ids.empty()) return std::nullopt;
  return ids;
}

}  // namespace pelk::smb::adapter

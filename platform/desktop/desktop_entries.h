// The desktop's application entries as the XDG base-directory and MIME-application rules find
// them: the folders they are read from, a key of an entry's [Desktop Entry] group, and the entry
// that opens a type of file by default (mimeapps.list: the person's and the desktop's own lists
// first, then the system's, the first listed entry that is installed; the legacy defaults.list
// after them, and with none of them naming the type, the desktop database's mimeinfo.cache).
//
// Thread-safety: pure functions over the files they read; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelk::desktop {

// Where the lookups read, as the environment gives it (XDG_CONFIG_HOME, XDG_CONFIG_DIRS,
// XDG_DATA_HOME, XDG_DATA_DIRS, XDG_CURRENT_DESKTOP, HOME, each with the XDG default).
struct EntryPlaces {
  std::string configHome;
  std::vector<std::string> configDirs;
  std::string dataHome;
  std::vector<std::string> dataDirs;
  // The current desktop's names, lower case ("gnome"), for their own "<name>-mimeapps.list".
  std::vector<std::string> desktops;

  static EntryPlaces fromEnvironment();
  // The folders entries are read from: dataHome's applications, then each data dir's.
  std::vector<std::string> applicationFolders() const;
};

// The value of `key` in the [Desktop Entry] group of an entry's text (the first one; none when
// absent). Localised keys ("Name[de]") are other keys.
std::optional<std::string> entryValue(std::string_view text, std::string_view key);

// The file of the installed entry `id` ("org.example.Files.desktop"), none when no application
// folder holds it.
std::optional<std::string> entryFile(const EntryPlaces& places, const std::string& id);

// The installed entry that opens `type` ("inode/directory") by default, by its id.
std::optional<std::string> defaultEntryFor(const EntryPlaces& places, const std::string& type);

}  // namespace pelk::desktop

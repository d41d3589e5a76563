/*
 * Checks how a key is read out of an entry's text, and how the default entry and an entry's file
 * are found among several folders. The text cases need no files. The others build a small tree in
 * a temporary folder through Laid, whose places point the lookups into that tree and not at the
 * computer's own configuration. A case lays its files by relative name, asks defaultEntryFor or
 * entryFile, and compares the id or path, with nullopt where nothing should be found.
 */
#include "platform/desktop/desktop_entries.h"

#include <gtest/gtest.h>

#include <map>

#include "testing/temp_dir.h"

namespace pelk::desktop {
namespace {

TEST(DesktopEntries, AnEntrysValueIsReadFromItsDesktopEntryGroupOnly) {
  // Icon and Exec each stand in two groups, so a reader that ignored groups could answer
  // window-new or other. Name[de] comes before Name to catch a match on the mere beginning of a
  // key. The carriage return after Icon's value and the spaces around the equals sign of Name must
  // not end up in the values.
  const std::string text =
      "# a comment\n[Desktop Action window]\nIcon=window-new\n[Desktop Entry]\nName[de]=Dateien\nName = Files\n"
      "Icon=org.example.Files\r\nExec=files %U\n[Other]\nExec=other\n";
  EXPECT_EQ(entryValue(text, "Icon"), "org.example.Files");
  EXPECT_EQ(entryValue(text, "Name"), "Files");
  EXPECT_EQ(entryValue(text, "Exec"), "files %U");
  EXPECT_EQ(entryValue(text, "Name[de]"), "Dateien");
  EXPECT_EQ(entryValue(text, "Comment"), std::nullopt);
  // A key before any group header belongs to no group, so it counts as absent.
  EXPECT_EQ(entryValue("Icon=loose\n", "Icon"), std::nullopt);
}

// A computer's folders: the person's configuration and data, the system's, each holding the lists
// and entries a case lays.
struct Laid {
  pelk::testing::TempDir dir{"desktop-entries"};
  EntryPlaces places;
  Laid() {
    // The cases' relative names start with these same folders: home/config/mimeapps.list is
    // configHome's plain list, and usr/share/applications/files.desktop is an entry in the second
    // data folder.
    places.configHome = dir.join("home/config");
    places.configDirs = {dir.join("etc/xdg")};
    places.dataHome = dir.join("home/data");
    places.dataDirs = {dir.join("usr/local/share"), dir.join("usr/share")};
    places.desktops = {"gnome"};
  }
  void lay(const std::map<std::string, std::string>& files) {
    for (const auto& [name, text] : files) dir.write(name, text);
  }
};

// The ids go in as they stand, so a case chooses its own separators: "gone.desktop;files.desktop;"
// tests a list with a trailing semicolon, "files.desktop" a single id without one.
std::string defaults(const std::string& ids) { return "[Default Applications]\ninode/directory=" + ids + "\n"; }
constexpr const char* kEntry = "[Desktop Entry]\nType=Application\n";

TEST(DesktopEntries, TheDefaultEntryIsTheFirstInstalledOneOfTheFirstListNamingTheType) {
  // An entry counts as installed when a case lays its file under an applications folder; ids such
  // as gone.desktop are listed but never laid. In the climbing case usr/share/escape.desktop does
  // exist, and "../escape.desktop" taken from usr/share/applications would reach it, so nullopt
  // there shows that the id was refused and not merely missing.
  const struct {
    const char* name;
    std::map<std::string, std::string> files;
    std::optional<std::string> entry;
  } cases[] = {
      {"the person's list, its first entry not installed",
       {{"home/config/mimeapps.list", defaults("gone.desktop;files.desktop;")},
        {"usr/share/applications/files.desktop", kEntry}},
       "files.desktop"},
      {"the desktop's own list before the plain one in the same folder",
       {{"home/config/mimeapps.list", defaults("files.desktop")},
        {"home/config/gnome-mimeapps.list", defaults("nautilus.desktop")},
        {"usr/share/applications/files.desktop", kEntry},
        {"usr/share/applications/nautilus.desktop", kEntry}},
       "nautilus.desktop"},
      {"the person's configuration before the system's data",
       {{"usr/share/applications/mimeapps.list", defaults("files.desktop")},
        {"home/config/mimeapps.list", defaults("commander.desktop")},
        {"usr/share/applications/files.desktop", kEntry},
        {"home/data/applications/commander.desktop", kEntry}},
       "commander.desktop"},
      {"a list of only missing entries gives way to the next list",
       {{"home/config/mimeapps.list", defaults("gone.desktop")},
        {"etc/xdg/mimeapps.list", defaults("files.desktop")},
        {"usr/local/share/applications/files.desktop", kEntry}},
       "files.desktop"},
      {"a list for other types only",
       {{"home/config/mimeapps.list", "[Default Applications]\ntext/plain=files.desktop\n"},
        {"usr/share/applications/defaults.list", defaults("files.desktop")},
        {"usr/share/applications/files.desktop", kEntry}},
       "files.desktop"},
      {"the type under another group",
       {{"home/config/mimeapps.list", "[Added Associations]\ninode/directory=files.desktop\n"},
        {"usr/share/applications/files.desktop", kEntry}},
       std::nullopt},
      {"an id that climbs out of the folders",
       {{"home/config/mimeapps.list", defaults("../escape.desktop")}, {"usr/share/escape.desktop", kEntry}},
       std::nullopt},
      {"no default listed: the desktop database's entry for the type",
       {{"usr/share/applications/mimeinfo.cache", "[MIME Cache]\ninode/directory=gone.desktop;files.desktop;\n"},
        {"usr/share/applications/files.desktop", kEntry}},
       "files.desktop"},
      {"a listed default before the desktop database",
       {{"usr/share/applications/mimeinfo.cache", "[MIME Cache]\ninode/directory=files.desktop;\n"},
        {"usr/share/applications/defaults.list", defaults("commander.desktop")},
        {"usr/share/applications/files.desktop", kEntry},
        {"usr/share/applications/commander.desktop", kEntry}},
       "commander.desktop"},
      {"nothing listed", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    // A new tree for each case, so that lists and entries laid by one case cannot answer for the
    // next.
    Laid laid;
    laid.lay(c.files);
    EXPECT_EQ(defaultEntryFor(laid.places, "inode/directory"), c.entry) << c.name;
  }
}

TEST(DesktopEntries, AnEntrysFileIsThePersonsBeforeTheSystems) {
  Laid laid;
  // The same id lies in both data folders, so the path that comes back shows which folder was
  // searched first.
  laid.lay({{"home/data/applications/files.desktop", kEntry}, {"usr/share/applications/files.desktop", kEntry}});
  EXPECT_EQ(entryFile(laid.places, "files.desktop"), laid.dir.join("home/data/applications/files.desktop"));
  EXPECT_EQ(entryFile(laid.places, "none.desktop"), std::nullopt);
}

}  // namespace
}  // namespace pelk::desktop

// The one gate between a drive path and the file manager: which places are shown and how, which
// items may open with their application (by the system's type inheritance, the refused kinds
// first), the project checks, and the refusals' log lines.
#include "app/models/reveal_in_finder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDBusConnection>
#include <filesystem>

#include "platform/desktop/testing/log_capture.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::app::views::RevealInFinder {
namespace {

namespace fs = std::filesystem;
using Kind = Decision::Kind;

// Gives each test a fresh drive folder with two links around it: "out" inside the drive leads to a
// folder beside it, and "via-link" beside the drive leads into it. They cover a path that escapes
// through a link and a root that is itself a link.
class Reveal : public ::testing::Test {
 protected:
  Reveal() {
    drive = home.join("drive");
    fs::create_directories(drive + "/Edit");
    fs::create_directories(home.join("elsewhere"));
    fs::create_symlink(home.join("elsewhere"), drive + "/out");
    fs::create_symlink(drive, home.join("via-link"));
  }
  // Writes a file under the drive, making its parent folders first. A failed write ends only this
  // helper, not the test that called it.
  void file(const std::string& name, const std::string& bytes, bool executable = false) {
    fs::create_directories(fs::path(drive + "/" + name).parent_path());
    ASSERT_TRUE(platform::replace_file(drive + "/" + name, bytes).ok());
    // Set after the write, as the mode belongs to the file that replace_file leaves in place.
    if (executable) ::chmod((drive + "/" + name).c_str(), 0755);
  }
  pelk::testing::TempDir home{"reveal"};
  std::string drive;
};

// Runs decide over places and roots. The root reached through a link works because path and root
// are both resolved before they are compared, and the missing file still resolves, so its reason
// is kNotOnDisk rather than kOutside.
TEST_F(Reveal, WhichPlacesAreShownAndHow) {
  // Only the name makes this a package: the folder has no more than an empty Contents, yet it is
  // to be selected, not entered.
  fs::create_directories(drive + "/Cut.app/Contents");
  file("Edit/notes.txt", "notes\n");
  const struct {
    const char* what;
    std::string path;
    std::vector<std::string> roots;
    bool allowRoot;
    Kind kind;
    // Empty for the places that are shown, since decide gives a reason only with a refusal.
    std::string reason;
  } cases[] = {
      {"the drive's root, not allowed", drive, {drive}, false, Kind::refused, kOutside},
      {"the drive's root, allowed", drive, {drive}, true, Kind::revealFolder, ""},
      {"a '..' that folds back inside", drive + "/Edit/../Edit/notes.txt", {drive}, false, Kind::refused, kOutside},
      {"a '.' piece, standardised", drive + "/./Edit/notes.txt", {drive}, false, Kind::revealItem, ""},
      {"a link leading out", drive + "/out", {drive}, false, Kind::refused, kOutside},
      {"a root reached through a link", home.join("via-link") + "/Edit", {home.join("via-link")}, false, Kind::revealFolder, ""},
      {"a root of / counts for nothing", drive + "/Edit", {"/"}, false, Kind::refused, kOutside},
      {"a relative root counts for nothing", drive + "/Edit", {"drive"}, false, Kind::refused, kOutside},
      {"gone", drive + "/Edit/gone.txt", {drive}, false, Kind::refused, kNotOnDisk},
      {"a folder", drive + "/Edit", {drive}, false, Kind::revealFolder, ""},
      {"a package folder is selected", drive + "/Cut.app", {drive}, false, Kind::revealItem, ""},
  };
  for (const auto& c : cases) {
    const Decision d = decide(c.path, c.roots, c.allowRoot);
    EXPECT_EQ(d.kind, c.kind) << c.what;
    EXPECT_EQ(d.reason, c.reason) << c.what;
  }
}

// Calls mayOpen directly, without the check against the roots. The programs and scripts are
// written without the executable mark, so their refusal must come from type, extension or first
// bytes; "notes-x.txt" is the reverse, harmless text refused for its mark alone.
TEST_F(Reveal, WhatMayOpenWithItsApplication) {
  // The literal is split so that the E of ELF is not read as another digit of the hex escape. The
  // length is given because the bytes include zeros, at which a string built from the bare literal
  // would end: 1 + 3 + 3 + 9 + 4 = 20.
  const std::string elf("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x3e\0", 20);
  const struct {
    const char* name;
    // Literals without a length stop at their first zero byte, so "edit.prproj" is 3 bytes long,
    // too short for a signature. "macho.prproj" has the full 4, which make 0xCFFAEDFE, one of the
    // signatures.
    std::string bytes;
    bool executable;
    bool opens;
  } cases[] = {
      {"brief.pdf", "%PDF-1.7\n", false, true},
      {"take.mp4", std::string("\0\0\0\x18" "ftypmp42", 12), false, true},
      {"still.png", "\x89PNG\r\n\x1a\n", false, true},
      {"notes.txt", "notes\n", false, true},
      {"README.md", "# Notes\n", false, true},
      {"cuts.csv", "a,b\n1,2\n", false, true},
      {"report.docx", "PK\x03\x04", false, true},
      {"report.docm", "PK\x03\x04", false, false},
      {"REPORT.DOCM", "PK\x03\x04", false, false},
      {"old.doc", "\xd0\xcf\x11\xe0", false, false},
      {"logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", false, false},
      {"run.sh", "#!/bin/sh\necho hi\n", false, false},
      {"tool.py", "print('hi')\n", false, false},
      {"main.c", "int main(void) { return 0; }\n", false, false},
      {"launcher.desktop", "[Desktop Entry]\nType=Application\nExec=sh\n", false, false},
      {"tool", elf, false, false},
      {"libcut.so", elf, false, false},
      {"Cut.AppImage", elf, false, false},
      {"setup.exe", "MZ\x90\0", false, false},
      {"setup.msi", "\xd0\xcf\x11\xe0", false, false},
      {"notes-x.txt", "notes\n", true, false},
      {"edit.prproj", "\x1f\x8b\x08\0", false, true},
      {"empty.prproj", "", false, true},
      {"script.prproj", "#!/bin/sh\n", false, false},
      {"macho.prproj", "\xcf\xfa\xed\xfe", false, false},
  };
  for (const auto& c : cases) {
    file(std::string("Kinds/") + c.name, c.bytes, c.executable);
    EXPECT_EQ(mayOpen(drive + "/Kinds/" + c.name), c.opens) << c.name;
  }
}

// Folders with a project extension. Only fcpbundle can open, and a MacOS folder or a named
// executable inside rules it out; "grade.drp" is refused because that project kind is accepted as
// a file but not as a folder.
TEST_F(Reveal, ProjectFolders) {
  const struct {
    const char* name;
    const char* inside;  // a file made inside, or none
    const char* bytes;
    bool opens;
  } cases[] = {
      {"plain.fcpbundle", nullptr, "", true},
      {"runs.fcpbundle", "Contents/MacOS/cut", "", false},
      {"named.fcpbundle", "Contents/Info.plist", "<key>CFBundleExecutable</key>", false},
      {"quiet.fcpbundle", "Contents/Info.plist", "<key>CFBundleName</key>", true},
      {"grade.drp", nullptr, "", false},
  };
  for (const auto& c : cases) {
    fs::create_directories(drive + "/Projects/" + c.name);
    // Writing "Contents/MacOS/cut" matters for the folder it creates: projectMayOpen looks for
    // Contents/MacOS, not for what is in it.
    if (c.inside) file(std::string("Projects/") + c.name + "/" + c.inside, c.bytes);
    EXPECT_EQ(mayOpen(drive + "/Projects/" + c.name), c.opens) << c.name;
  }
}

TEST_F(Reveal, TheRefusalsAreLoggedAsAsked) {
  desktop::testing::LogCapture log;
  std::vector<std::string> xdg;
  // No bus connection is registered under this name, so it is not connected and no real file
  // manager is reached. What the FileManager passes to the callback is collected in xdg.
  desktop::FileManager files(QDBusConnection(QStringLiteral("none")), [&](const std::string& t) { xdg.push_back(t); });
  // Folds to the "elsewhere" folder, which exists, so the refusal is about the way the path is
  // written and not about a missing place.
  const std::string asked = drive + "/Edit/../../elsewhere";
  EXPECT_EQ(reveal(asked, {drive}, false, files).kind, Kind::refused);
  // A refusal from open comes back in `instead`, with the reason that decide gave.
  EXPECT_EQ(open(drive + "/Edit/gone.txt", {drive}, files).instead.reason, kNotOnDisk);
  // The line must hold the path exactly as asked, ".." pieces included, and must appear once.
  EXPECT_EQ(log.matching("reveal refused " + asked + ": " + kOutside).size(), 1u);
  EXPECT_EQ(log.matching("open refused " + drive + "/Edit/gone.txt: " + kNotOnDisk).size(), 1u);
  EXPECT_TRUE(xdg.empty()) << "nothing refused is shown";
}

}  // namespace
}  // namespace pelk::app::views::RevealInFinder


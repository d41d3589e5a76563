// Kinds over the whole extension table and its traps, and the kind names: the production table,
// the desktop's type registry (with a description capitalised) and the fallbacks.
#include <gtest/gtest.h>

#include <map>

#include "app/models/items/mw_kind.h"

namespace pelk::app::views {
namespace {

// The table here is a second copy of the one in mw_kind.cc, kept by hand, so an extension added,
// dropped or moved to another kind there has to change here too. Each extension is tried as
// written, in upper case and on a folder, where the folder flag has to win.
TEST(Kinds, EveryExtensionOfTheTable) {
  const std::map<MWKind, std::vector<const char*>> table = {
      {MWKind::video,
       {"mov", "mp4", "m4v", "mxf", "braw", "r3d", "ari", "avi", "mkv", "mts", "m2ts", "mpg", "webm", "crm", "dnxhd"}},
      {MWKind::still, {"jpg", "jpeg", "png", "tif", "tiff", "heic", "dng", "cr2", "cr3", "arw", "nef", "exr", "dpx",
                       "psd", "gif", "webp", "bmp"}},
      {MWKind::audio, {"wav", "aif", "aiff", "mp3", "m4a", "flac", "caf", "bwf"}},
      {MWKind::project, {"prproj", "drp", "fcpbundle", "aep", "motn", "avb", "avp"}},
      {MWKind::timeline, {"xml", "fcpxml", "edl", "aaf", "otio", "fcpxmld"}},
      {MWKind::spreadsheet, {"xlsx", "xls", "csv", "numbers", "tsv"}},
      {MWKind::document, {"pdf", "doc", "docx", "txt", "rtf", "pages", "key", "md", "srt", "vtt"}},
  };
  size_t count = 0;
  for (const auto& [kind, extensions] : table) {
    for (const char* ext : extensions) {
      ++count;
      EXPECT_EQ(kindFromExtension(std::string("Shot 1.") + ext, false), kind) << ext;
      std::string upper = ext;
      // toupper is undefined for a negative value other than EOF, hence the step through unsigned
      // char.
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_EQ(kindFromExtension("SHOT." + upper, false), kind) << upper;
      EXPECT_EQ(kindFromExtension(std::string("x.") + ext, true), MWKind::folder) << ext;
    }
  }
  // The loop would pass just as well over a table that had lost rows, so the count pins its size:
  // 15 + 17 + 8 + 7 + 6 + 5 + 10 = 68.
  EXPECT_EQ(count, 68u);
}

// Names that a looser match would get wrong: the text after the last dot counts, and it has to
// match whole, so "mp4v" is not "mp4". A leading dot as in ".mov", a trailing dot and a dot in a
// parent directory's name all give no extension.
TEST(Kinds, Traps) {
  const struct {
    const char* name;
    bool folder;
    MWKind kind;
  } cases[] = {
      {"Clip.MOV", false, MWKind::video},      {"clip.mov", false, MWKind::video},
      {"A001.R3D", false, MWKind::video},      {"notes.MD", false, MWKind::document},
      {"Edit.fcpbundle", true, MWKind::folder}, {"Edit.fcpbundle", false, MWKind::project},
      {"archive.tar.gz", false, MWKind::other}, {"README", false, MWKind::other},
      {"clip.mp4v", false, MWKind::other},      {"clip.mov2", false, MWKind::other},
      {".mov", false, MWKind::other},           {"clip.", false, MWKind::other},
      {"a.b/clip", false, MWKind::other},       {"Dailies/clip.mov", false, MWKind::video},
  };
  for (const auto& c : cases) EXPECT_EQ(kindFromExtension(c.name, c.folder), c.kind) << c.name;
}

// Name and folder flag are all that kindName reads of an item, so the other fields keep their
// defaults.
MWItem named(const char* name, bool folder = false) {
  MWItem i;
  i.name = name;
  i.isFolder = folder;
  return i;
}

// The production names come first and are matched in lower case, so "A.AVP" and "x.MXF" find
// theirs before any registry is asked. The cases after them pass a registry of their own, which
// keeps the results independent of the machine.
TEST(KindName, TheTableTheRegistryAndTheFallbacks) {
  const struct {
    const char* name;
    const char* kind;
  } table[] = {{"Cut 3.prproj", "Premiere Pro project"}, {"grade.drp", "Resolve project"},
               {"titles.aep", "After Effects project"},  {"A.AVP", "Avid bin"},
               {"bin.avb", "Avid bin"},                  {"A001.braw", "Blackmagic RAW clip"},
               {"A001.R3D", "RED clip"},                 {"B001.ari", "ARRI clip"},
               {"x.MXF", "MXF clip"}};
  for (const auto& c : table) EXPECT_EQ(kindName(named(c.name)), c.kind) << c.name;
  EXPECT_EQ(kindName(named("Edit.fcpbundle", true)), "Folder");
  EXPECT_EQ(kindName(named("Dailies", true)), "Folder");

  // A registry that answers in lower case is capitalised, its first character only; the
  // extension goes to it as written.
  std::string asked;
  const TypeDescriptions lower = [&](std::string_view ext) -> std::optional<std::string> {
    asked = std::string(ext);
    if (ext == "Mov") return std::string("quickTime video");
    // The first character is two bytes long in UTF-8, so upper-casing the first byte alone would
    // fail this case.
    if (ext == "ode") return std::string("\u00e9t\u00e9 document");
    return std::nullopt;
  };
  EXPECT_EQ(kindName(named("clip.Mov"), lower), "QuickTime video");
  // Had the extension been lowered on the way, the lambda would have found no match for "mov" and
  // the name would have come out as "MOV".
  EXPECT_EQ(asked, "Mov");
  EXPECT_EQ(kindName(named("x.ode"), lower), "\u00c9t\u00e9 document");
  EXPECT_EQ(kindName(named("data.xyz"), lower), "XYZ");
  // Without an extension the registry is not asked at all, and the fixed word is used.
  EXPECT_EQ(kindName(named("README"), lower), "Document");
  EXPECT_EQ(kindName(named("archive.tar.gz"), lower), "GZ");
}

// No registry is passed here, so the default one is read and the expected words depend on the type
// database installed on the machine.
TEST(KindName, TheDesktopsTypeRegistry) {
  // shared-mime-info's own English words for well-known types.
  EXPECT_EQ(kindName(named("song.flac")), "FLAC audio");
  EXPECT_EQ(kindName(named("scan.PDF")), "PDF document");
  EXPECT_EQ(kindName(named("notes.txt")), "Plain text document");
  // Types the registry does not know: its default type counts as none.
  EXPECT_EQ(kindName(named("data.xyz")), "XYZ");
  EXPECT_EQ(kindName(named("README")), "Document");
}

}  // namespace
}  // namespace pelk::app::views

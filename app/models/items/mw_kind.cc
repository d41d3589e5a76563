/*
 * Sorts names into kinds by their extension and finds the words, symbol and raw name for them.
 * kindFromExtension looks the lowered extension up in a sorted copy of kExtensions, while kindName
 * goes through a separate, smaller table of production names before it asks a type registry. The
 * two lookups share pathExtension, so they agree on what a name's extension is, but not their
 * tables: an extension may have a kind and no name of its own. The sorted copy is the one piece of
 * state, and it is not changed once built.
 */
#include "app/models/items/mw_kind.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/models/items/path_names.h"
#include "platform/desktop/type_descriptions.h"
#include "platform/unicode.h"

namespace pelk::app::views {
namespace {

// 68 extensions, each in one row.
constexpr std::pair<std::string_view, MWKind> kExtensions[] = {
    {"mov", MWKind::video},       {"mp4", MWKind::video},         {"m4v", MWKind::video},
    {"mxf", MWKind::video},       {"braw", MWKind::video},        {"r3d", MWKind::video},
    {"ari", MWKind::video},       {"avi", MWKind::video},         {"mkv", MWKind::video},
    {"mts", MWKind::video},       {"m2ts", MWKind::video},        {"mpg", MWKind::video},
    {"webm", MWKind::video},      {"crm", MWKind::video},         {"dnxhd", MWKind::video},
    {"jpg", MWKind::still},       {"jpeg", MWKind::still},        {"png", MWKind::still},
    {"tif", MWKind::still},       {"tiff", MWKind::still},        {"heic", MWKind::still},
    {"dng", MWKind::still},       {"cr2", MWKind::still},         {"cr3", MWKind::still},
    {"arw", MWKind::still},       {"nef", MWKind::still},         {"exr", MWKind::still},
    {"dpx", MWKind::still},       {"psd", MWKind::still},         {"gif", MWKind::still},
    {"webp", MWKind::still},      {"bmp", MWKind::still},         {"wav", MWKind::audio},
    {"aif", MWKind::audio},       {"aiff", MWKind::audio},        {"mp3", MWKind::audio},
    {"m4a", MWKind::audio},       {"flac", MWKind::audio},        {"caf", MWKind::audio},
    {"bwf", MWKind::audio},       {"prproj", MWKind::project},    {"drp", MWKind::project},
    {"fcpbundle", MWKind::project}, {"aep", MWKind::project},     {"motn", MWKind::project},
    {"avb", MWKind::project},     {"avp", MWKind::project},       {"xml", MWKind::timeline},
    {"fcpxml", MWKind::timeline}, {"edl", MWKind::timeline},      {"aaf", MWKind::timeline},
    {"otio", MWKind::timeline},   {"fcpxmld", MWKind::timeline},  {"xlsx", MWKind::spreadsheet},
    {"xls", MWKind::spreadsheet}, {"csv", MWKind::spreadsheet},   {"numbers", MWKind::spreadsheet},
    {"tsv", MWKind::spreadsheet}, {"pdf", MWKind::document},      {"doc", MWKind::document},
    {"docx", MWKind::document},   {"txt", MWKind::document},      {"rtf", MWKind::document},
    {"pages", MWKind::document},  {"key", MWKind::document},      {"md", MWKind::document},
    {"srt", MWKind::document},    {"vtt", MWKind::document},
};
// Stops the build when a row is added or dropped without a matching change to this number; the
// test's own count has to follow. It does not notice an extension listed twice.
static_assert(std::size(kExtensions) == 68);

// Keys must be in lower case, because kindName compares them with a lowered extension. An
// extension missing here, such as "mov", gets its words from the registry.
constexpr std::pair<std::string_view, std::string_view> kKindNames[] = {
    {"prproj", "Premiere Pro project"}, {"drp", "Resolve project"},   {"aep", "After Effects project"},
    {"avb", "Avid bin"},                {"avp", "Avid bin"},          {"braw", "Blackmagic RAW clip"},
    {"r3d", "RED clip"},                {"ari", "ARRI clip"},         {"mxf", "MXF clip"},
};

// The table's extensions are ASCII, so ASCII lowering is all a lookup needs.
std::string asciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The text's first character upper-cased, the rest as it is.
std::string firstUpper(const std::string& text) {
  // Counts the bytes of the first UTF-8 character: continuation bytes have the form 10xxxxxx, so
  // for a two-byte letter the loop stops at 2. The text must not be empty, as substr(1) would
  // throw; kindName checks that before it calls.
  size_t first = 1;
  while (first < text.size() && (static_cast<unsigned char>(text[first]) & 0xC0) == 0x80) ++first;
  return platform::to_upper(text.substr(0, first)) + text.substr(first);
}

}  // namespace

MWKind kindFromExtension(std::string_view name, bool isFolder) {
  if (isFolder) return MWKind::folder;
  // Asked for every item of every page, so it makes nothing: the extension is lowered into a
  // buffer as long as the table's longest.
  const std::string ext = pathExtension(name);
  char lowered[9];
  // Must come before the copy, which has no bound of its own. "fcpbundle" fills the nine bytes
  // exactly, and anything longer cannot be in the table. A longer extension added to the table
  // needs a larger buffer.
  if (ext.empty() || ext.size() > sizeof lowered) return MWKind::other;
  for (size_t i = 0; i < ext.size(); ++i) {
    const char c = ext[i];
    lowered[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view key(lowered, ext.size());
  // Built on the first call and kept; the language makes that initialisation happen once even when
  // threads race to it. Sorting here lets kExtensions stay grouped by kind.
  static const auto sorted = [] {
    std::array<std::pair<std::string_view, MWKind>, std::size(kExtensions)> table;
    std::copy(std::begin(kExtensions), std::end(kExtensions), table.begin());
    std::sort(table.begin(), table.end());
    return table;
  }();
  const auto at = std::lower_bound(sorted.begin(), sorted.end(), key,
                                   [](const auto& entry, std::string_view k) { return entry.first < k; });
  // lower_bound gives the first entry not below the key, which need not be equal: "mp4v" lands on
  // "mpg" and so becomes `other`. A key past the last entry, such as "zip", gives end(), which
  // must be ruled out before it is read.
  return at != sorted.end() && at->first == key ? at->second : MWKind::other;
}

TypeDescriptions desktopTypeDescriptions() { return desktop::typeDescription; }

std::string kindName(const MWItem& item, const TypeDescriptions& types) {
  if (item.isFolder) return "Folder";
  const std::string ext = pathExtension(item.name);
  const std::string lower = asciiLower(ext);
  for (const auto& [e, text] : kKindNames) {
    if (e == lower) return std::string(text);
  }
  // Calling an empty std::function throws, so a caller may pass one to do without a registry. An
  // empty description counts as none and falls through to the extension.
  if (!ext.empty() && types) {
    if (auto description = types(ext); description && !description->empty()) return firstUpper(*description);
  }
  // Reached when neither the names nor the registry had an answer: "data.xyz" gives "XYZ".
  return ext.empty() ? "Document" : platform::to_upper(ext);
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// kind added later; the return after it serves values outside the enum.
std::string_view kindSymbol(MWKind kind) {
  switch (kind) {
    case MWKind::folder: return "folder";
    case MWKind::video: return "film";
    case MWKind::still: return "photo";
    case MWKind::audio: return "waveform";
    case MWKind::project: return "movieclapper";
    case MWKind::timeline: return "chevron.left.forwardslash.chevron.right";
    case MWKind::spreadsheet: return "tablecells";
    case MWKind::document: return "doc.text";
    case MWKind::other: return "doc";
  }
  return "doc";
}

std::string_view rawValue(MWKind kind) {
  switch (kind) {
    case MWKind::folder: return "folder";
    case MWKind::video: return "video";
    case MWKind::still: return "still";
    case MWKind::audio: return "audio";
    case MWKind::project: return "project";
    case MWKind::timeline: return "timeline";
    case MWKind::spreadsheet: return "spreadsheet";
    case MWKind::document: return "document";
    case MWKind::other: return "other";
  }
  return "other";
}

}  // namespace pelk::app::views

/*
 * Checks a path against the mounted drives, then shows it in the file manager or opens it with its
 * application. Both entry points, reveal and open, start with decide, which turns the roots into
 * components, has resolve place the path under one of them, and only then looks at the disk. From
 * there the resolved path is used, not the text that was asked for. open also puts a single item
 * through mayOpen, which weighs extension, file type, mode bits and first bytes, and falls back to
 * showing the item when the answer is no. Nothing is remembered between calls except constant
 * tables.
 */
#include "app/models/reveal_in_finder.h"

#include <sys/stat.h>

#include <QMimeDatabase>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>

#include "app/spine/daemon/item_records.h"
#include "platform/desktop/app_log.h"

namespace pelk::app::views::RevealInFinder {

namespace fs = std::filesystem;

namespace {

// The root directory is a component of its own, so "/mnt/a" gives "/", "mnt", "a". A trailing
// slash yields an empty last piece, which is dropped so that "/mnt/a/" compares equal.
std::vector<std::string> components(const fs::path& p) {
  std::vector<std::string> out;
  for (const auto& part : p) {
    if (!part.empty()) out.push_back(part.string());
  }
  return out;
}

// Standardised, and its links resolved as far as it exists.
fs::path resolved(const std::string& path) {
  std::error_code ec;
  // The weak form accepts a path whose last pieces do not exist. A deleted file inside a drive
  // therefore still resolves, and decide can say it is not on disk rather than outside.
  fs::path p = fs::weakly_canonical(fs::path(path).lexically_normal(), ec);
  if (ec) return fs::path(path).lexically_normal();
  return p;
}

const std::set<std::string>& refusedExtensions() {
  // Lower case and without the dot, the form mayOpen brings an extension to before looking here.
  static const std::set<std::string> table = {"docm", "dotm", "xlsm", "xltm", "xlam", "xlsb", "pptm",
                                              "ppsm", "potm", "ppam", "svg",  "svgz", "doc",  "dot",
                                              "xls",  "xlt",  "ppt",  "pot",  "pps"};
  return table;
}

// Editing projects are revealed, never opened: their applications run whatever they reference.
const std::set<std::string>& projectExtensions() {
  static const std::set<std::string> table = {"prproj", "aep", "aepx", "drp", "fcpxml", "fcpbundle", "avp", "avb", "ptx"};
  return table;
}

// Whether the type is one of `names` or inherits one of them.
bool inheritsAny(const QMimeType& type, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return type.inherits(QLatin1String(n)); });
}

// Kinds that run something when opened, tested before the openable ones: a script or source file
// is plain text too (a .desktop file and C source both inherit text/plain).
bool refusedType(const QMimeType& type) {
  if (inheritsAny(type, {"application/x-executable", "application/x-elf", "application/x-sharedlib",
                         "application/x-pie-executable", "application/x-shellscript", "application/x-desktop",
                         "application/vnd.appimage", "application/x-iso9660-appimage", "application/x-ms-dos-executable",
                         "application/x-msi", "image/svg+xml", "text/x-csrc", "text/x-c++src", "text/x-chdr",
                         "text/x-c++hdr", "text/x-java", "application/javascript", "text/javascript"})) {
    return true;
  }
  // allAncestors leaves out the type itself, so its own name is added before the names are tested.
  QStringList names = type.allAncestors();
  names.prepend(type.name());
  // Every script and source language the system names: text/x-python, text/x-perl, text/x-rust ...
  return std::any_of(names.begin(), names.end(), [](const QString& n) {
    // The suffix reaches beyond the text types: application/postscript is refused by it as well.
    return n.startsWith(QLatin1String("text/x-")) || n.endsWith(QLatin1String("script"));
  });
}

// Meaningful only after refusedType has said no: image/svg+xml would pass here by its prefix, and
// scripts through text/plain.
bool openableType(const QMimeType& type) {
  QStringList names = type.allAncestors();
  names.prepend(type.name());
  if (std::any_of(names.begin(), names.end(), [](const QString& n) {
        return n.startsWith(QLatin1String("video/")) || n.startsWith(QLatin1String("audio/")) ||
               n.startsWith(QLatin1String("image/"));
      })) {
    return true;
  }
  return inheritsAny(type, {"application/pdf", "text/plain", "text/rtf", "application/rtf",
                            "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                            "application/vnd.openxmlformats-officedocument.presentationml.presentation",
                            "application/vnd.oasis.opendocument.text", "application/vnd.oasis.opendocument.spreadsheet",
                            "application/vnd.oasis.opendocument.presentation", "application/vnd.apple.pages",
                            "application/vnd.apple.numbers", "application/vnd.apple.keynote", "text/csv"});
}

bool startsLikeAProgram(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // A file that cannot be read counts as a program, so the callers do not open it.
  if (!f) return true;
  unsigned char head[4] = {};
  const size_t n = std::fread(head, 1, 4, f);
  std::fclose(f);
  // Tested before the length check, since two bytes are enough for a script line. Anything else
  // under four bytes, an empty file included, cannot match a signature.
  if (n >= 2 && head[0] == '#' && head[1] == '!') return true;
  if (n < 4) return false;
  // Built from the first byte down, so the result does not depend on the machine's byte order: CF
  // FA ED FE becomes 0xCFFAEDFE. The casts keep the shift by 24 out of signed int, where a high
  // first byte would overflow.
  const uint32_t word = (uint32_t(head[0]) << 24) | (uint32_t(head[1]) << 16) | (uint32_t(head[2]) << 8) | head[3];
  static const std::array<uint32_t, 7> signatures = {0xFEEDFACE, 0xFEEDFACF, 0xCEFAEDFE, 0xCFFAEDFE,
                                                     0xCAFEBABE, 0xBEBAFECA, 0x7F454C46};
  return std::find(signatures.begin(), signatures.end(), word) != signatures.end();
}

// Does nothing for a refusal, which lets reveal call it without a test of its own.
void act(const Decision& d, const desktop::FileManager& files) {
  if (d.kind == Decision::Kind::revealFolder) files.showFolder(d.path);
  if (d.kind == Decision::Kind::revealItem) files.showItem(d.path);
}

}  // namespace

std::vector<std::vector<std::string>> rootComponents(const std::vector<std::string>& roots) {
  std::vector<std::vector<std::string>> out;
  for (const auto& root : roots) {
    // A relative root would be resolved against the working directory, so it is skipped.
    if (root.empty() || root[0] != '/') continue;
    auto parts = components(resolved(root));
    // "/" alone is one component and would contain every path. The test comes after resolving, so
    // a link that leads to "/" is dropped too.
    if (parts.size() > 1) out.push_back(std::move(parts));
  }
  return out;
}

// Expects roots from rootComponents: both sides must have their links resolved, or a drive reached
// through a link would not match.
std::optional<std::string> resolve(const std::string& path, const std::vector<std::vector<std::string>>& roots,
                                   bool allowRoot) {
  if (path.empty() || path[0] != '/') return std::nullopt;
  // Refused as written, before any folding: a ".." that folds back inside is still refused.
  for (const auto& piece : fs::path(path)) {
    if (piece == "..") return std::nullopt;
  }
  const fs::path p = resolved(path);
  const auto parts = components(p);
  for (const auto& root : roots) {
    const size_t n = root.size(), m = parts.size();
    // The path must be deeper than the root, or equal to it with allowRoot. This also guarantees
    // that the comparison below does not read past the end of parts.
    if (!(n < m || (n == m && allowRoot))) continue;
    // Whole components are compared, not text, so the root "/mnt/a" does not take in "/mnt/ab/x".
    if (std::equal(root.begin(), root.end(), parts.begin())) return p.string();
  }
  return std::nullopt;
}

Decision decide(const std::string& path, const std::vector<std::string>& roots, bool allowRoot) {
  const auto url = resolve(path, rootComponents(roots), allowRoot);
  // Comes before the disk is consulted, so a path outside gets the same reason whether it exists
  // or not.
  if (!url) return {Decision::Kind::refused, {}, kOutside};
  struct stat st {};
  if (::stat(url->c_str(), &st) != 0) return {Decision::Kind::refused, {}, kNotOnDisk};
  // A package folder (an application, a bundle document) is one item: it is selected, not entered.
  const bool folder = S_ISDIR(st.st_mode) && !app::hasPackageExtension(fs::path(*url).filename().string());
  return {folder ? Decision::Kind::revealFolder : Decision::Kind::revealItem, *url, {}};
}

Decision reveal(const std::string& path, const std::vector<std::string>& roots, bool allowRoot,
                const desktop::FileManager& files) {
  const Decision d = decide(path, roots, allowRoot);
  if (d.kind == Decision::Kind::refused) {
    // Logs the path as it was asked for, since a refusal has no resolved one.
    desktop::appLogger("reveal").error("reveal refused %{public}s: %{public}s", path, d.reason);
  }
  act(d, files);
  return d;
}

Opening open(const std::string& path, const std::vector<std::string>& roots, const desktop::FileManager& files,
             std::function<void()> failed) {
  const Decision d = decide(path, roots, false);
  if (d.kind == Decision::Kind::refused) {
    desktop::appLogger("reveal").error("open refused %{public}s: %{public}s", path, d.reason);
    return {false, {}, d};
  }
  // An ordinary folder never gets to mayOpen. A project folder does only when decide treats it as
  // a package, that is, as one item.
  if (d.kind == Decision::Kind::revealItem && mayOpen(d.path)) {
    // The only place where `failed` is passed on; when the item is refused or revealed instead, it
    // is dropped without being called.
    files.openItem(d.path, std::move(failed));
    return {true, d.path, {}};
  }
  act(d, files);
  return {false, {}, d};
}

bool projectMayOpen(const std::string& path, const std::string& ext, bool isDirectory) {
  // An empty project file passes, as it has no first bytes that could look like a program.
  if (!isDirectory) return !startsLikeAProgram(path);
  // Compares with lower case and no dot, so ext must come prepared as mayOpen does it.
  if (ext != "fcpbundle") return false;
  std::error_code ec;
  if (fs::exists(fs::path(path) / "Contents" / "MacOS", ec)) return false;
  std::ifstream plist(fs::path(path) / "Contents" / "Info.plist", std::ios::binary);
  // A bundle without an Info.plist names no executable and may open.
  if (!plist) return true;
  const std::string bytes((std::istreambuf_iterator<char>(plist)), std::istreambuf_iterator<char>());
  // The key is searched for in the raw bytes without parsing the plist, so it counts wherever it
  // stands in the file.
  return bytes.find("CFBundleExecutable") == std::string::npos;
}

bool mayOpen(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  // extension() keeps its dot and the tables have none: "REPORT.DOCM" becomes "docm" after this
  // line and the next.
  if (!ext.empty()) ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (refusedExtensions().contains(ext)) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  const bool directory = S_ISDIR(st.st_mode);
  // Pipes, sockets and devices stop here, before anything below opens the path; opening a pipe for
  // reading could block.
  if (!directory && !S_ISREG(st.st_mode)) return false;
  QMimeDatabase types;
  const QMimeType type = directory ? types.mimeTypeForName(QStringLiteral("inode/directory"))
                                   : types.mimeTypeForFile(QString::fromStdString(path));
  // Has to precede both accepting steps, the project check and openableType, so that neither a
  // project extension nor a text/plain ancestor lets a script through.
  if (refusedType(type)) return false;
  // Ahead of the refusal of folders, because an fcpbundle project is itself a folder.
  if (projectExtensions().contains(ext)) return projectMayOpen(path, ext, directory);
  if (directory) return false;
  // A file marked executable or starting like a program runs whatever its name says.
  if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return false;
  if (startsLikeAProgram(path)) return false;
  return openableType(type);
}

}  // namespace pelk::app::views::RevealInFinder

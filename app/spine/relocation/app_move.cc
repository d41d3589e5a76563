/*
 * Decides what to do about copies already installed and carries out the file steps of a move.
 * existing filters the listed copies, checks their signatures and picks the offer to make.
 * temporaryCopyPath and sweepHalfCopied share one naming pattern, a dot, the file name, a dot and
 * a UUID, so a change to one must be made in the other. renameExclusive turns an occupied
 * destination into its own failure, apart from other I/O errors.
 */
#include "app/spine/relocation/app_move.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <QUuid>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>

#include "app/spine/relocation/copy_manifest.h"
#include "platform/desktop/app_log.h"
#include "platform/files.h"

namespace pelk::spine::AppMove {
namespace {

using spine::standardizedPath;

desktop::AppLogger hostLog() { return desktop::appLogger("host"); }

std::string fileName(const std::string& path) { return platform::last_component(standardizedPath(path)); }

std::string parentOf(const std::string& path) { return platform::folder_of(standardizedPath(path)); }

// Accepts the 36-character form without braces that temporaryCopyPath writes, with hyphens at 8,
// 13, 18 and 23 and hex digits of either case elsewhere.
bool isUuidText(std::string_view text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string_view placedName(Placed placed) {
  switch (placed) {
    case Placed::moved: return "moved";
    case Placed::copied: return "copied";
    case Placed::copiedOriginalRemoved: return "copiedOriginalRemoved";
  }
  return "";
}

std::vector<std::string> applicationsFolders(const std::string& home) {
  return {parentOf(spine::kSystemApplications), parentOf(standardizedPath(home) + "/" + spine::kHomeApplications)};
}

std::string describe(const MoveError& error) {
  if (const auto* io = std::get_if<IoError>(&error)) return io->text;
  const Failure& f = std::get<Failure>(error);
  return f.kind == Failure::Kind::alreadyThere ? "a copy is already at " + f.path : f.reason;
}

SignatureCheck builtInCheck() {
  return [](const std::string& copy) { return signatureProblem(copy); };
}

// Staying in the destination's folder lets the final step be a rename, and the leading dot makes
// existing pass over a half-finished copy.
std::string temporaryCopyPath(const std::string& destination) {
  const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  return platform::join(parentOf(destination), "." + fileName(destination) + "." + uuid);
}

Existing existing(const std::vector<InstalledCopy>& copies, const std::string& ownPath,
                  const std::optional<std::string>& ownOriginal, const std::string& home, int64_t ownBuild,
                  const SignatureCheck& check) {
  // Paths are compared in standardized form, so a different spelling of the same path still counts
  // as the running copy.
  const std::string own = standardizedPath(ownPath);
  const std::optional<std::string> original =
      ownOriginal ? std::optional<std::string>(standardizedPath(*ownOriginal)) : std::nullopt;
  // Points into copies, which must stay unchanged until the function returns.
  std::vector<const InstalledCopy*> remaining;
  for (const InstalledCopy& c : copies) {
    const std::string path = standardizedPath(c.path);
    if (path == own || (original && path == *original)) continue;
    if (fileName(path).starts_with(".") || needsMove(path, home)) continue;
    remaining.push_back(&c);
  }
  const InstalledCopy* best = nullptr;
  for (const InstalledCopy* c : remaining) {
    if (check(c->path)) continue;
    // The strict comparison keeps the first listed of two copies with equal builds.
    if (!best || c->build > best->build) best = c;
  }
  if (best) {
    // With ownBuild 12, installed builds 10 and 11 give older with 11, while an installed 12 gives
    // open.
    if (best->build < ownBuild) return Existing{Existing::Kind::older, best->path, best->version};
    return Existing{Existing::Kind::open, best->path, {}};
  }
  // Reached only when no remaining copy passed the check; a failing copy beside a passing one is
  // not reported.
  if (!remaining.empty()) return Existing{Existing::Kind::unverified, remaining.front()->path, {}};
  return Existing{};
}

std::vector<std::string> sweepHalfCopied(const std::vector<std::string>& folders, const std::string& copyFileName,
                                         uid_t uid, time_t now, time_t maxAgeSeconds) {
  std::vector<std::string> removed;
  const std::string prefix = "." + copyFileName + ".";
  for (const std::string& folder : folders) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) continue;
    // Names are gathered first, so entries are not removed while the folder is being read, and
    // sorting makes the order of the result repeatable.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.starts_with(prefix) && isUuidText(std::string_view(name).substr(prefix.size()))) names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string path = platform::join(folder, name);
      struct stat st {};
      // lstat judges a symbolic link by its own owner and age, not its target's.
      if (::lstat(path.c_str(), &st) != 0) continue;
      // The status change time is used because a copy made with "cp -a" keeps the old modification
      // times and would look stale at once. At the default limit, 600 seconds stays and 601 goes.
      if (st.st_uid != uid || now - st.st_ctime <= maxAgeSeconds) continue;
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
      if (ec) {
        hostLog().error("could not remove %{public}s left by an earlier move: %{public}s", path, ec.message());
        // One failed removal does not stop the sweep, and the path is left out of the answer.
        continue;
      }
      removed.push_back(path);
    }
  }
  return removed;
}

Result<void, MoveError> renameExclusive(const std::string& from, const std::string& to,
                                        const platform::RenameCalls& calls) {
  auto moved = platform::rename_reserving(from, to, calls);
  if (moved.ok()) return {};
  // EEXIST is singled out so that callers can tell an occupied destination from a failed rename.
  if (moved.error().code == EEXIST) return Err(MoveError(Failure::alreadyThere(to)));
  return Err(MoveError(std::move(moved.error())));
}

// Two paths with equal values lie on the same file system. stat follows symbolic links, so a link
// answers for its target.
std::optional<uint64_t> volumeIdentifier(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_dev);
}

Alert olderCopyOffer(const std::string& version) {
  return Alert{"An older PELK DRIVE (" + version + ") is in your Applications folder",
               "Open it and choose Update in its Updates section to bring it up to date. If it says it's up to date, "
               "quit it, move it to the Trash, then open this copy again.",
               {"Open PELK DRIVE", "Show Older Copy in Files", "Quit"}};
}

}  // namespace pelk::spine::AppMove

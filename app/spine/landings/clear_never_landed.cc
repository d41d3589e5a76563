/*
 * Settles never-landed copies in one pass over the board's lines. Each line goes through two
 * filters, its state and then the path in `why`, and what passes is either moved or removed
 * together with its note. Both ways report through IoResult, which the loop turns into a count or
 * a sentence, so an error ends the work on one copy and the loop goes on.
 */
#include "app/spine/landings/clear_never_landed.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/io_error.h"

namespace pelk::app {
namespace {

constexpr std::string_view kCopyExtension = ".part";
constexpr std::string_view kNoteExtension = ".txt";
constexpr std::string_view kRecoveryFolder = "recovery";

bool isNeverLanded(const LandingLine& line) { return line.state == LandingLine::State::kept && line.neverLanded; }

// A copy the SMB server keeps in a recovery folder, as a file of its own (not a link to another).
bool isRecoveryCopy(const std::string& path) {
  if (!path.starts_with('/') || !path.ends_with(kCopyExtension)) return false;
  // The direct parent must bear the name: "/d/recovery/a.part" passes, "/d/recovery/kept/a.part"
  // does not, so a copy already kept beside is not acted on again.
  if (platform::last_component(platform::folder_of(path)) != kRecoveryFolder) return false;
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Needs a path ending in ".part", which isRecoveryCopy has checked: five characters come off, so
// "/d/recovery/a.part" gives "/d/recovery/a.txt".
std::string noteOf(const std::string& copy) {
  return copy.substr(0, copy.size() - kCopyExtension.size()) + std::string(kNoteExtension);
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The copy and its note into the kept folder beside them: the note first, so that a copy is never
// there without it; a copy that cannot follow takes its note back.
IoResult<void> keepBeside(const std::string& copy) {
  const std::string folder = platform::join(platform::folder_of(copy), kKeptBesideFolder);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return Err(IoError::last("create " + folder));
  // EEXIST also comes when a file or a symbolic link holds the name; lstat does not follow links,
  // so only a real folder gets past here.
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Err(IoError::other(folder + " is not a folder"));
  }
  const std::string note = noteOf(copy);
  const std::string keptNote = platform::join(folder, platform::last_component(note));
  const bool hasNote = exists(note);
  if (hasNote) {
    if (auto moved = platform::rename_exclusive(note, keptNote); !moved.ok()) return moved;
  }
  if (auto moved = platform::rename_exclusive(copy, platform::join(folder, platform::last_component(copy)));
      !moved.ok()) {
    // The result is dropped so that the caller hears why the copy could not move, not how the
    // note's return went.
    if (hasNote) (void)platform::rename_exclusive(keptNote, note);
    return moved;
  }
  return {};
}

IoResult<void> discard(const std::string& copy) {
  // A file already gone counts as removed. Any other error returns before the note is touched, so
  // a copy that stays keeps its note.
  if (::unlink(copy.c_str()) != 0 && errno != ENOENT) return Err(IoError::last("remove " + copy));
  const std::string note = noteOf(copy);
  if (::unlink(note.c_str()) != 0 && errno != ENOENT) return Err(IoError::last("remove " + note));
  return {};
}

}  // namespace

size_t neverLandedCount(const std::vector<LandingLine>& lines) {
  size_t n = 0;
  for (const LandingLine& line : lines) n += isNeverLanded(line) ? 1 : 0;
  return n;
}

Cleared clearNeverLanded(const std::vector<LandingLine>& lines, ClearChoice choice) {
  Cleared out;
  for (const LandingLine& line : lines) {
    // A line passed over here adds neither to `cleared` nor to `failures`.
    if (!isNeverLanded(line) || !isRecoveryCopy(line.why)) continue;
    auto done = choice == ClearChoice::keepBeside ? keepBeside(line.why) : discard(line.why);
    if (done.ok()) {
      ++out.cleared;
    } else {
      const std::string what = choice == ClearChoice::keepBeside ? "keep" : "discard";
      out.failures.push_back("could not " + what + " the copy of " + line.name + " (" + done.error().text + ")");
    }
  }
  return out;
}

}  // namespace pelk::app

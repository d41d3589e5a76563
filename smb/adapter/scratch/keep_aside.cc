/*
 * Moves the bytes of a save that cannot land into a numbered slot of a recovery folder, with a
 * note beside them. The work is in `set_aside`; `keep_aside` hands it a function that makes a kept
 * note, and `keep_for_person` supplies the paragraph for a file the drive lacks and logs the
 * result. A slot is claimed by creating its note exclusively, and only then are the bytes moved.
 * The file system alone settles which of several keepers gets a slot.
 */
#include "smb/adapter/scratch/keep_aside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <filesystem>

#include "daemon/service/write/stage_files/kept_note.h"
#include "platform/log.h"
#include "platform/unicode.h"
#include "smb/adapter/scratch/private_files.h"

namespace pelk::smb::adapter {

namespace {

// Uses lstat, so a symbolic link counts as taken even when its target is gone.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The size of the bytes to keep (0 when they cannot be read), and their mode narrowed to 0600
// through the descriptor, before they move under the name the person is shown.
uint64_t size_and_narrow(const std::string& source) {
  auto fd = platform::open_nofollow(source, O_RDONLY);
  // Answering 0 does not stop the keeping. For a source that is missing, the move then fails and
  // gives the caller the real error.
  if (!fd) return 0;
  (void)::fchmod(fd->get(), 0600);
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

}  // namespace

bool says_nowhere_to_land(std::string_view note_text) {
  // This must stay word for word the start of the text made by nowhere_to_land_paragraph, up to
  // the id; otherwise the copies kept by keep_for_person are no longer recognised.
  return note_text.find("This save has nowhere to land: the drive has no file ") != std::string_view::npos;
}

std::string nowhere_to_land_paragraph(uint64_t file_id) {
  return fmt::format(
      "This save has nowhere to land: the drive has no file {}, not even in its Trash. It was emptied from the\n"
      "Trash, or the save was made on a drive this Mac no longer has. PELK will not try it again.\n",
      file_id);
}

IoResult<std::string> keep_aside(const std::string& source, const std::string& recovery, std::string_view name,
                                 std::optional<uint64_t> file_id, std::string_view paragraph) {
  return set_aside(source, recovery, [&](uint64_t size) {
    // A save with no known file id is written down as file id 0.
    return service::stage_files::kept_note(name, file_id.value_or(0), size, paragraph);
  });
}

IoResult<std::string> set_aside(const std::string& source, const std::string& recovery,
                                const std::function<std::string(uint64_t size)>& note_of) {
  PELK_TRY(make_private_folders(recovery));
  const std::string stem = platform::lossy_utf8(std::filesystem::path(source).stem().string());
  const pid_t pid = ::getpid();
  for (int n = 0; n < kRecoverySlots; ++n) {
    const std::string base = platform::join(recovery, fmt::format("{}-{}-{}", pid, stem, n));
    const std::string part = base + ".part";
    const std::string note = base + ".txt";
    // The check of the ".part" matters most: the exclusive open below guards only the note.
    if (exists(part) || exists(note)) continue;
    const uint64_t size = size_and_narrow(source);
    {
      // Made exclusively: a slot another keeper took in the meantime is passed over.
      auto opened = open_private(note, O_WRONLY | O_CREAT | O_EXCL);
      if (!opened && opened.error().code == EEXIST) continue;
      if (!opened) return Err(std::move(opened).error());
      auto written = platform::write_all(opened->get(), note_of(size), note);
      if (!written) {
        (void)::unlink(note.c_str());
        return Err(std::move(written).error());
      }
    }
    // A ".part" that appeared after the check is not overwritten: EEXIST drops this slot's note
    // and tries the next number, and any other error ends the search.
    auto moved = platform::rename_exclusive(source, part);
    if (!moved) {
      (void)::unlink(note.c_str());
      if (moved.error().code == EEXIST) continue;
      return Err(std::move(moved).error());
    }
    return part;
  }
  // Reached only when each slot was passed over; the source has not been moved.
  return Err(IoError::other("no free name in recovery/"));
}

IoResult<std::string> keep_for_person(Scratch& scratch) {
  const uint64_t file_id = scratch.file_id.load();
  // A failure returns from here, so the line below is logged only once the bytes are in their
  // slot.
  PELK_ASSIGN(std::string kept, keep_aside(scratch.path(), scratch.recovery(), scratch.name(), file_id,
                                           nowhere_to_land_paragraph(file_id)));
  log_line(fmt::format(
      "pelkos-smb: KEPT the save of {} at {}: the drive has no file {} to land it on, so it is never tried again; the "
      "app lists it for the person",
      scratch.name(), kept, file_id));
  return kept;
}

}  // namespace pelk::smb::adapter

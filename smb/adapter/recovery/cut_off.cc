/*
 * Sweeps a share's scratch folder for copies left by an ended run and sets each aside in the
 * recovery folder. keep_cut_off_copies picks the copies, and the label decides the way: park when
 * one can be read, keep when not. Taking back a created file and adding the board row come only
 * after the copy is set aside, so a failure there leaves both undone and the sweep goes on with
 * the next copy.
 */
#include "smb/adapter/recovery/cut_off.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include "daemon/service/write/stage_files/intent_text.h"
#include "daemon/service/write/stage_files/plain_text.h"
#include "platform/files.h"
#include "platform/log.h"
#include "smb/adapter/board/board.h"
#include "smb/adapter/landing/lost_creation.h"
#include "smb/adapter/recovery/stage_entries.h"
#include "smb/adapter/recovery/writer_ended.h"
#include "smb/adapter/scratch/copy_label.h"
#include "smb/adapter/scratch/keep_aside.h"
#include "smb/adapter/scratch/scratch_pool.h"

namespace pelk::smb::adapter {
namespace {

namespace stage_files = service::stage_files;

// A link count above 1 means the same bytes are also held under another name, so this is not the
// sole copy. A path that cannot be examined, or is not a regular file, answers false and is left
// alone.
bool only_name(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// Parked as the handle's end parks a save it still owes: the note the daemon reads as owing it.
IoResult<std::string> park(const SaveParts& parts, const std::string& drive, const std::string& part,
                           const CopyLabel& label) {
  auto note = [&](uint64_t) {
    // The text is laid out in lines, so the name goes in with its control characters as spaces;
    // parked_note is also handed the name unchanged.
    const std::string text =
        fmt::format("save for {} (parent id {}, file id {}, base content version {})\n{}\n{}\n",
                    stage_files::controls_as_spaces(label.name), label.parent, label.file_id, label.base_version,
                    kOwedReason, kOwedNextStep);
    return stage_files::parked_note(drive, label.file_id, label.base_version, label.parent, label.name, false, text);
  };
  auto slot = set_aside(part, parts.pool->recovery(), note);
  if (!slot) return slot;
  log_line(fmt::format("pelkos-smb: KEPT a save for {} at {} -- a run ended while it was still being written, so it "
                       "was never committed. {}",
                       label.name, *slot, kOwedNextStep));
  return slot;
}

IoResult<std::string> keep(const SaveParts& parts, const std::string& part) {
  // Without a label the scratch copy's own file name is all there is to call it by.
  const std::string name = platform::last_component(part);
  auto slot = keep_aside(part, parts.pool->recovery(), name, std::nullopt, kCutOffParagraph);
  if (!slot) return slot;
  log_line(fmt::format("pelkos-smb: KEPT the save of {} at {}: a run ended while it was still being written, so "
                       "it may be partial; it is never landed on a guess; the app lists it for the person",
                       name, *slot));
  return slot;
}

}  // namespace

void keep_cut_off_copies(const SaveParts& parts, const std::string& drive) {
  const auto copies = entries_with_extension(parts.pool->folder(), "part");
  if (!copies) return;
  for (const std::string& part : *copies) {
    // All three must hold: a copy 7.part is passed over while 7.land is beside it, while its
    // writer may still be running, or while it has a second name. Setting it aside in those cases
    // could take it from whoever still needs it.
    if (!is_gone(with_extension(part, "land")) || !writer_ended(part) || !only_name(part)) continue;
    const std::optional<CopyLabel> label = read_copy_label(part);
    const std::string name = label ? label->name : platform::last_component(part);
    auto kept = label ? park(parts, drive, part, *label) : keep(parts, part);
    if (!kept) {
      // The copy is still in the scratch folder, so the created file is not taken back and no row
      // is added.
      log_line(fmt::format("pelkos-smb: could NOT keep the save of {} at {} aside ({}); it stays, and nothing resumes "
                           "it",
                           name, part, kept.error().text));
      continue;
    }
    // Its open made the file, empty, and the save never finished: the file goes with it, unless
    // something was saved into it since.
    if (label && label->created) {
      // No file id: the run ended before the drive's create answered, which may have made the file.
      if (label->file_id == 0) {
        // Parent and name are the only handle on the file here, as 0 stands for an id never
        // learned.
        spawn_take_back_by_name(parts, label->parent, label->name);
      } else {
        spawn_take_back(parts, label->file_id, label->base_version, label->name);
      }
    }
    // The board is optional; the copy has been kept and logged by now either way.
    if (!parts.board) continue;
    // The size is read at the new place, where the row also points. If it cannot be read there is
    // no row, though the copy stays kept. A copy without a label is listed with file id 0 under
    // its scratch name.
    if (const std::optional<uint64_t> size = readable_size(*kept))
      parts.board->kept(parts.link->share_name(), label ? label->file_id : 0, name, *size, *kept, RowState::Unlanded);
  }
}

}  // namespace pelk::smb::adapter

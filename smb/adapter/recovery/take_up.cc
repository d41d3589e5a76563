/*
 * Walks the notes in the share's recovery folder and decides by the kind of note what happens to
 * the copy beside each. Saves with an unknown outcome that belong to this drive, or name none, go
 * through take_up, which turns the pair back into an intent and copy in the scratch folder. The
 * rest are listed on the board, except those of another drive. A failure leaves that pair in place
 * and the walk goes on.
 */
#include "smb/adapter/recovery/take_up.h"
#include "smb/adapter/scratch/keep_aside.h"

#include <fmt/format.h>
#include <unistd.h>

#include <variant>

#include "daemon/service/write/stage_files/intent_text.h"
#include "daemon/service/write/stage_files/note.h"
#include "platform/files.h"
#include "platform/log.h"
#include "smb/adapter/recovery/stage_entries.h"
#include "smb/adapter/scratch/make_safe.h"

namespace pelk::smb::adapter {

namespace stage_files = service::stage_files;

namespace {

// What a save taken up needs of its note.
struct Owed {
  uint64_t file = 0;
  uint64_t version = 0;
  uint64_t parent = 0;
  std::string name;
};

// The parked copy at `part` becomes the copy of an intent in the scratch folder, under its stem.
void take_up(const SaveParts& parts, const std::string& drive, const std::string& note, const std::string& part,
             const Owed& owed) {
  // Without a readable copy there is nothing to land; the note is left alone.
  if (!readable_size(part)) return;
  // The note's stem carries over: 9-9-1-0.txt in recovery gives 9-9-1-0.part in the scratch
  // folder.
  const std::string copy = platform::join(parts.pool->folder(), stem_of(note) + ".part");
  // The closing line marks the outcome as unknown, so the landing asks the drive before it sends
  // the save again.
  const std::string text = stage_files::intent_head(drive, owed.file, owed.version, owed.parent, owed.name) +
                           std::string(stage_files::kUnknownLine);
  auto failed = [&](const IoError& e) {
    log_line(fmt::format("pelkos-smb: could NOT take up the save of {} kept at {} ({}); it stays there", owed.name,
                         part, e.text));
  };
  // link fails if the name is already taken, where rename would replace the file, and it keeps the
  // parked name valid until the intent is written.
  if (::link(part.c_str(), copy.c_str()) != 0) {
    failed(IoError::last("link " + part + " to " + copy));
    return;
  }
  // Both names share one inode, so this narrows the parked copy too.
  narrow_private(copy);
  // On failure only the new name is removed; the parked copy and its note are still complete.
  if (auto written = write_intent(copy, text); !written) {
    (void)::unlink(copy.c_str());
    failed(written.error());
    return;
  }
  (void)::unlink(part.c_str());
  (void)::unlink(note.c_str());
  log_line(fmt::format(
      "pelkos-smb: taking up the save of {} ({} bytes) kept in recovery/ because a commit of it got no answer: the "
      "drive is asked whether it landed, and it lands if it did not",
      owed.name, readable_size(copy).value_or(0)));
}

void list_kept(const SaveParts& parts, const std::string& part, uint64_t file, const std::string& name,
               RowState state = RowState::Unlanded) {
  if (!parts.board) return;
  const std::optional<uint64_t> size = readable_size(part);
  if (!size) return;
  parts.board->kept(parts.link->share_name(), file, name, *size, part, state);
}

}  // namespace

void take_up_parked(const SaveParts& parts, const std::string& drive) {
  // The names are collected before the loop, so removing notes inside it cannot disturb the
  // directory walk.
  const auto notes = entries_with_extension(parts.pool->recovery(), "txt");
  if (!notes) return;
  for (const std::string& note : *notes) {
    auto text = platform::read_file(note);
    if (!text) continue;
    const std::string part = with_extension(note, "part");
    const stage_files::Note read = stage_files::parse_note(*text);
    if (const auto* parked = std::get_if<stage_files::Parked>(&read)) {
      const stage_files::Intent& intent = parked->intent;
      // A save parked with its outcome known is never replayed by itself: the person is shown it.
      if (!intent.unknown) {
        // A save that names another drive is passed over without a log line; one that names no
        // drive is listed here.
        if (!intent.drive || *intent.drive == drive) list_kept(parts, part, intent.id, intent.name);
        continue;
      }
      if (intent.drive && *intent.drive != drive) {
        log_line(fmt::format(
            "pelkos-smb: the save kept at {} was made on drive {}, not {}; it is not taken up here, and lands only on "
            "its own drive",
            part, *intent.drive, drive));
        continue;
      }
      take_up(parts, drive, note, part, {intent.id, intent.version, intent.parent, intent.name});
    } else if (const auto* legacy = std::get_if<stage_files::Legacy>(&read)) {
      if (!legacy->unknown) {
        list_kept(parts, part, legacy->file, legacy->name);
        continue;
      }
      // This kind of note names no drive, so the intent is given the id of the drive this share
      // serves.
      take_up(parts, drive, note, part, {legacy->file, legacy->base_version, legacy->parent, legacy->name});
    } else if (const auto* kept = std::get_if<stage_files::Kept>(&read)) {
      list_kept(parts, part, kept->file.value_or(0), kept->name,
                says_nowhere_to_land(*text) ? RowState::Kept : RowState::Unlanded);
    } else {
      log_line(fmt::format("pelkos-smb: {} is not a note this adapter reads; its save at {} stays for a person", note,
                           part));
      // Nothing could be parsed, so the row carries file id 0 and the note's own file name.
      list_kept(parts, part, 0, platform::last_component(note));
    }
  }
}

}  // namespace pelk::smb::adapter

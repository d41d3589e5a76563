/*
 * Sorts the saves left in the scratch root that drives share: one pass takes the intents in the
 * root itself, the next the notes in its "recovery" folder. A save whose text names its drive
 * moves to that drive's own folder, where it can be taken up once the drive is served; one that
 * names none stays for a person. Both moves write the intent or note at the destination first,
 * then rename the copy, and remove the old text last. A run cut short therefore leaves files that
 * the next run can finish sorting. Failures are logged per save and do not stop the pass.
 */
#include "smb/adapter/recovery/sort_shared_stage.h"

#include <fmt/format.h>
#include <unistd.h>

#include <optional>
#include <variant>

#include "daemon/service/write/stage_files/intent.h"
#include "daemon/service/write/stage_files/kept_note.h"
#include "daemon/service/write/stage_files/note.h"
#include "platform/files.h"
#include "platform/log.h"
#include "smb/adapter/recovery/drive_folder.h"
#include "smb/adapter/recovery/free_name.h"
#include "smb/adapter/recovery/stage_entries.h"
#include "smb/adapter/scratch/keep_aside.h"
#include "smb/adapter/scratch/make_safe.h"
#include "smb/adapter/scratch/private_files.h"

namespace pelk::smb::adapter {

namespace stage_files = service::stage_files;

namespace {

// An intent of the shared stage that will not land on a guess: its copy is kept for the person.
void keep(const std::string& land, const std::string& part, const std::string& recovery, const std::string& name,
          std::optional<uint64_t> file, std::string_view paragraph) {
  // The intent goes only after the copy has been kept. On failure both stay in the root, so the
  // next sort meets the pair again and retries.
  auto kept = keep_aside(part, recovery, name, file, paragraph);
  if (!kept) {
    log_line(fmt::format("pelkos-smb: could NOT keep the save of {} at {} aside ({}); it stays, and nothing resumes it",
                         name, part, kept.error().text));
    return;
  }
  (void)::unlink(land.c_str());
  log_line(
      fmt::format("pelkos-smb: KEPT the save of {} at {}: it is never landed on a guess; the app lists it for the "
                  "person",
                  name, *kept));
}

// The intent and its copy into the drive's scratch folder, under the first free name.
IoResult<std::string> move_intent(const std::string& root, const std::string& part, const std::string& drive,
                                  std::string_view text) {
  // Per drive: an id ending in "jkmnpqrs" gives the folder "jkmnpqrs" under the root.
  const std::string folder = drive_folder(root, drive);
  PELK_TRY(make_private_folders(folder));
  // A name counts as free only when neither a copy nor an intent has it. An intent standing alone
  // may be the trace of a move that stopped before its rename, so its name is passed over.
  auto free = [](const std::string& candidate) { return is_gone(candidate) && is_gone(intent_path(candidate)); };
  PELK_ASSIGN(std::string moved, free_name(folder, stem_of(part), free));
  // The intent must be in place before the copy arrives: resuming starts from intents, so a copy
  // without one would never be found. The reverse is harmless, as resume_intents drops an intent
  // whose copy is gone.
  PELK_TRY(write_intent(moved, text));
  narrow_private(part);
  if (auto renamed = platform::rename_exclusive(part, moved); !renamed) {
    (void)::unlink(intent_path(moved).c_str());
    return renamed.failure();
  }
  return moved;
}

void sort_intents(const std::string& root) {
  const auto lands = entries_with_extension(root, "land");
  if (!lands) return;
  const std::string recovery = platform::join(root, "recovery");
  for (const std::string& land : *lands) {
    const std::string part = with_extension(land, "part");
    // Also the end of a move that stopped between the rename and the removal of the old intent:
    // with "41-0.part" already in the drive's folder, "41-0.land" here describes nothing.
    if (is_gone(part)) {
      (void)::unlink(land.c_str());
      continue;
    }
    auto text = platform::read_file(land);
    std::optional<stage_files::Intent> intent;
    std::string error;
    if (!text) {
      error = text.error().text;
    } else if (auto parsed = stage_files::parse_intent(*text); !parsed) {
      error = parsed.error();
    } else {
      intent = std::move(parsed).value();
    }
    if (!intent) {
      log_line(
          fmt::format("pelkos-smb: the save at {} cannot be read back ({}); it is kept for the person", part, error));
      // With no intent to read, the copy's own file name stands in for the save's name and no file
      // id is given.
      keep(land, part, recovery, platform::last_component(part), std::nullopt, kUnreadableParagraph);
      continue;
    }
    if (!intent->drive) {
      keep(land, part, recovery, intent->name, intent->id, kNamesNoDriveParagraph);
      continue;
    }
    const std::string& drive = *intent->drive;
    // The text is passed on exactly as read, not rebuilt from the parsed intent, so session and
    // outcome lines survive the move.
    auto moved = move_intent(root, part, drive, *text);
    if (!moved) {
      log_line(fmt::format(
          "pelkos-smb: could NOT move the save at {} owed to drive {} into its folder ({}); it stays, and nothing "
          "resumes it there",
          part, drive, moved.error().text));
      continue;
    }
    (void)::unlink(land.c_str());
    log_line(
        fmt::format("pelkos-smb: moved a save owed to drive {} from the shared stage to {}; it resumes when that "
                    "drive is served",
                    drive, *moved));
  }
}

// The parked copy and its note into the drive's "recovery" folder, under the first free name.
IoResult<std::string> move_parked(const std::string& root, const std::string& note, const std::string& part,
                                  const std::string& drive, const std::string& text) {
  const std::string folder = platform::join(drive_folder(root, drive), "recovery");
  PELK_TRY(make_private_folders(folder));
  // A note that holds exactly this text is this save's own, left by a move that did not finish.
  auto free = [&](const std::string& candidate) {
    // A copy under this name belongs to another save, whatever its note says, so the notes are
    // compared only when the copy's place is empty.
    if (!is_gone(candidate)) return false;
    const std::string beside = with_extension(candidate, "txt");
    if (is_gone(beside)) return true;
    auto there = platform::read_file(beside);
    return there.ok() && *there == text;
  };
  PELK_ASSIGN(std::string moved, free_name(folder, stem_of(part), free));
  const std::string moved_note = with_extension(moved, "txt");
  // Any failure up to here leaves the shared note and copy where they were, and the caller then
  // lists the save.
  PELK_TRY(write_private(moved_note, text));
  narrow_private(part);
  if (auto renamed = platform::rename_exclusive(part, moved); !renamed) {
    (void)::unlink(moved_note.c_str());
    return renamed.failure();
  }
  (void)::unlink(note.c_str());
  return moved;
}

void sort_notes(const std::string& root, const std::shared_ptr<Board>& board) {
  const auto notes = entries_with_extension(platform::join(root, "recovery"), "txt");
  if (!notes) return;
  for (const std::string& note : *notes) {
    auto text = platform::read_file(note);
    if (!text) continue;
    const std::string part = with_extension(note, "part");
    // Reached too when move_parked renamed the copy but did not get to remove the shared note.
    if (is_gone(part)) {
      (void)::unlink(note.c_str());
      continue;
    }
    // Adds a board row for a save that stays here. Without a board, or when the copy's size cannot
    // be read, no row is made; the files are left alone either way.
    auto list = [&](uint64_t file, const std::string& name) {
      if (!board) return;
      const RowState state = says_nowhere_to_land(*text) ? RowState::Kept : RowState::Unlanded;
      if (const std::optional<uint64_t> size = readable_size(part)) board->kept("", file, name, *size, part, state);
    };
    const stage_files::Note read = stage_files::parse_note(*text);
    if (const auto* parked = std::get_if<stage_files::Parked>(&read)) {
      const stage_files::Intent& intent = parked->intent;
      // Only a save whose commit got no answer, and whose drive is known, goes back to be landed.
      // Any other parked save is listed and left in place.
      if (!intent.unknown || !intent.drive) {
        list(intent.id, intent.name);
        continue;
      }
      auto moved = move_parked(root, note, part, *intent.drive, *text);
      if (moved) {
        log_line(
            fmt::format("pelkos-smb: moved the save of {} parked in the shared stage to {}; it is taken up when "
                        "drive {} is served",
                        intent.name, *moved, *intent.drive));
        continue;
      }
      log_line(fmt::format(
          "pelkos-smb: could NOT move the save of {} parked at {} to drive {} ({}); it stays, and is listed for the "
          "person",
          intent.name, part, *intent.drive, moved.error().text));
      list(intent.id, intent.name);
    } else if (const auto* legacy = std::get_if<stage_files::Legacy>(&read)) {
      // Rewriting the note as a kept one settles the question for later runs, which then only list
      // the save. A size that cannot be read is written as 0.
      if (legacy->unknown) {
        const std::string kept =
            stage_files::kept_note(legacy->name, legacy->file, readable_size(part).value_or(0), kNamesNoDriveParagraph);
        if (auto replaced = replace_private(note, kept); replaced) {
          log_line(
              fmt::format("pelkos-smb: the save of {} parked in the shared stage names no drive; it is kept for "
                          "the person and never landed on a guess",
                          legacy->name));
        } else {
          log_line(
              fmt::format("pelkos-smb: could NOT mark the save of {} parked at {} as kept ({}); nothing takes it "
                          "up, and it is listed",
                          legacy->name, part, replaced.error().text));
        }
      }
      list(legacy->file, legacy->name);
    } else if (const auto* kept = std::get_if<stage_files::Kept>(&read)) {
      // File 0 stands for "no file known", as for a copy kept from an unreadable intent.
      list(kept->file.value_or(0), kept->name);
    } else {
      log_line(
          fmt::format("pelkos-smb: {} is not a note this adapter reads; its save at {} stays for a person, and is "
                      "listed",
                      note, part));
      list(0, platform::last_component(note));
    }
  }
}

}  // namespace

// Intents go first, so that saves the first pass sets aside in "recovery" are already there when
// the second pass reads that folder and fills the board.
void sort_shared_stage(const std::string& scratch_root, const std::shared_ptr<Board>& board) {
  sort_intents(scratch_root);
  sort_notes(scratch_root, board);
}

}  // namespace pelk::smb::adapter

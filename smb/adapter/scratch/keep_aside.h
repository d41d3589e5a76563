// Keeping a save aside for the person when it can never land (the drive no longer has its file, or
// the save names no drive or cannot be read back): its bytes go to the first free slot of a
// recovery folder ("{process id}-{stem}-{n}.part", n from 0 to 999) beside a kept note that says
// what it is. The note is written first and taken away again when the move fails, so this step
// never leaves a note without its copy. The application lists kept copies; nothing lands them.
//
// Thread-safety: no shared state; a slot is claimed by creating its note exclusively.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.h"
#include "smb/adapter/scratch/scratch.h"

namespace pelk::smb::adapter {

// The paragraphs of the kept note for saves of an intent that names no drive, and of one that
// cannot be read.
inline constexpr std::string_view kNamesNoDriveParagraph =
    "This save was made by an earlier PELK build that did not record which drive it belongs to, so PELK\n"
    "will not guess: landed on the wrong drive it could end up inside another drive's file. PELK will not try it "
    "again.\n";
inline constexpr std::string_view kUnreadableParagraph =
    "PELK could not read which drive or file this save belongs to, so it will not guess. PELK will not\n"
    "try it again.\n";

// The paragraph of a save whose drive has no file `file_id`.
std::string nowhere_to_land_paragraph(uint64_t file_id);
// Whether a kept note's text holds that paragraph: its copy is listed as kept for a file the drive
// no longer has; any other kept copy never reached a drive that still has its file.
bool says_nowhere_to_land(std::string_view note_text);

// Moves the bytes at `source` into the first free slot of `recovery` (made 0700 with its parents)
// with a kept note (0600); the kept copy is 0600 too. A slot is free when neither its ".part" nor
// its ".txt" exists. Answers the kept copy's path, or the error: the folder's, the note's, the
// move's, or "no free name in recovery/" with all 1000 slots taken.
IoResult<std::string> keep_aside(const std::string& source, const std::string& recovery, std::string_view name,
                                 std::optional<uint64_t> file_id, std::string_view paragraph);

// As keep_aside, with the note `note` makes from the size of the bytes in place of a kept note.
IoResult<std::string> set_aside(const std::string& source, const std::string& recovery,
                                const std::function<std::string(uint64_t size)>& note);

// Keeps the scratch copy aside because the drive has no file to land it on, and says so. A
// failure is answered unsaid (the caller says it).
IoResult<std::string> keep_for_person(Scratch& scratch);

}  // namespace pelk::smb::adapter

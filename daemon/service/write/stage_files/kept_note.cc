/*
 * Builds the note in one expression; the name passes through controls_as_spaces, so a newline in
 * it cannot push "file id" off the second line, where parse_note looks for it.
 */
#include "daemon/service/write/stage_files/kept_note.h"

#include "daemon/service/write/stage_files/plain_text.h"

namespace pelk::service::stage_files {

std::string kept_note(std::string_view name, uint64_t file_id, uint64_t size, std::string_view paragraph) {
  return "kept for you: " + controls_as_spaces(name) + "\nfile id " + std::to_string(file_id) + ", " +
         std::to_string(size) + " bytes\n" + std::string(paragraph) +
         "Open the copy beside this note to see what it is. Copy it back onto a drive if you need it; otherwise\n"
         "move both to the Trash.\n";
}

}  // namespace pelk::service::stage_files

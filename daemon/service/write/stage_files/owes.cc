/*
 * Decides by extension, then by content: a ".land" file is read as an intent, a ".txt" file as a
 * note. A file that cannot be read, decoded or parsed comes out as false, the same as one that
 * owes nothing.
 */
#include "daemon/service/write/stage_files/owes.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "daemon/service/write/stage_files/intent.h"
#include "daemon/service/write/stage_files/note.h"
#include "platform/files.h"
#include "platform/overloaded.h"
#include "platform/unicode.h"

namespace pelk::service::stage_files {
namespace {

// The whole file must be UTF-8, ignored lines included: a stray 0xff after a complete intent makes
// the file owe nothing.
std::optional<std::string> utf8_text(const std::string& path) {
  auto text = platform::read_file(path);
  if (!text.ok() || !platform::is_valid_utf8(*text)) return std::nullopt;
  return std::move(*text);
}

// A format 1 intent has no drive, so it owes its item to whichever drive asks.
bool intent_owes(const Intent& intent, uint64_t item, std::string_view drive) {
  return intent.id == item && (!intent.drive || *intent.drive == drive);
}

}  // namespace

bool owes(const std::string& path, uint64_t item, std::string_view drive) {
  const std::filesystem::path file(path);
  const std::string extension = file.extension().string();
  if (extension == ".land") {
    std::optional<std::string> text = utf8_text(path);
    if (!text) return false;
    auto intent = parse_intent(*text);
    return intent.ok() && intent_owes(*intent, item, drive);
  }
  if (extension != ".txt") return false;
  // A note counts only while its parked copy is there: one taken back or discarded holds nothing.
  std::filesystem::path part = file;
  // "p.txt" becomes "p.part" in the same folder.
  part.replace_extension(".part");
  struct stat seen {};
  if (::stat(part.c_str(), &seen) != 0) return false;
  std::optional<std::string> text = utf8_text(path);
  if (!text) return false;
  return std::visit(platform::Overloaded{
                        [&](const Parked& parked) { return intent_owes(parked.intent, item, drive); },
                        [&](const Legacy& save) { return save.file == item; },
                        [](const Kept&) { return false; },
                        [](const Unrecognised&) { return false; },
                    },
                    parse_note(*text));
}

}  // namespace pelk::service::stage_files

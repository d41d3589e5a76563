/*
 * Sorts a note by its first line and hands it to the reader of that kind. A parked or legacy note
 * whose details do not parse becomes Unrecognised, while a kept note is accepted on its first line
 * alone, its file id being optional.
 */
#include "daemon/service/write/stage_files/note.h"

#include <vector>

#include "daemon/service/write/stage_files/plain_text.h"

namespace pelk::service::stage_files {
namespace {

constexpr std::string_view kSaveFor = "save for ";
constexpr std::string_view kKeptFor = "kept for you: ";

// The first line must already start with kSaveFor, which parse_note checks before the call.
std::optional<Legacy> legacy_save(std::string_view first, std::string_view second) {
  std::string_view rest = first.substr(kSaveFor.size());
  if (!rest.ends_with(')')) return std::nullopt;
  rest.remove_suffix(1);
  // The name may itself hold " (parent id ": the numbers follow the last one.
  constexpr std::string_view kParent = " (parent id ";
  constexpr std::string_view kFile = ", file id ";
  constexpr std::string_view kBase = ", base content version ";
  const size_t parent_at = rest.rfind(kParent);
  if (parent_at == std::string_view::npos) return std::nullopt;
  Legacy save;
  save.name = std::string(rest.substr(0, parent_at));
  std::string_view numbers = rest.substr(parent_at + kParent.size());
  const size_t file_at = numbers.find(kFile);
  if (file_at == std::string_view::npos) return std::nullopt;
  // Searching only past the file marker fixes the order of the two and keeps the length taken
  // below from wrapping: "base content version 3, file id 42" finds no base after the file id and
  // is refused.
  const size_t base_at = numbers.find(kBase, file_at + kFile.size());
  if (base_at == std::string_view::npos) return std::nullopt;
  auto parent = unsigned_number(numbers.substr(0, file_at), 10);
  auto file = unsigned_number(numbers.substr(file_at + kFile.size(), base_at - file_at - kFile.size()), 10);
  auto base = unsigned_number(numbers.substr(base_at + kBase.size()), 10);
  if (!parent.ok() || !file.ok() || !base.ok()) return std::nullopt;
  save.parent = *parent;
  save.file = *file;
  save.base_version = *base;
  save.unknown = second == kUnknownOutcome;
  return save;
}

Kept kept_copy(std::string_view first, std::string_view second) {
  constexpr std::string_view kFileId = "file id ";
  Kept kept{std::nullopt, std::string(first.substr(kKeptFor.size()))};
  if (!second.starts_with(kFileId)) return kept;
  std::string_view number = second.substr(kFileId.size());
  // With no comma, find gives npos and the whole rest is taken, so "file id 77" still reads as 77.
  number = number.substr(0, number.find(','));
  if (auto file = unsigned_number(number, 10); file.ok()) kept.file = *file;
  return kept;
}

}  // namespace

Note parse_note(std::string_view text) {
  const std::vector<std::string_view> all = lines(text);
  if (all.empty()) return Unrecognised{};
  const std::string_view first = all[0];
  const std::string_view second = all.size() > 1 ? all[1] : std::string_view{};
  // Only format 2 opens a parked note; a text starting "pelk-landing 1" falls through to
  // Unrecognised.
  if (first == "pelk-landing 2") {
    const size_t blank = text.find("\n\n");
    auto intent = parse_intent(blank == std::string_view::npos ? text : text.substr(0, blank));
    if (!intent.ok()) return Unrecognised{};
    return Parked{std::move(*intent)};
  }
  if (first.starts_with(kSaveFor)) {
    if (std::optional<Legacy> save = legacy_save(first, second)) return *save;
    return Unrecognised{};
  }
  if (first.starts_with(kKeptFor)) return kept_copy(first, second);
  return Unrecognised{};
}

}  // namespace pelk::service::stage_files

#include "smb/adapter/recovery/cut_off.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include "platform/files.h"
#include "platform/log.h"
#include "smb/adapter/board/board.h"
#include "smb/adapter/recovery/stage_entries.h"
#include "smb/adapter/recovery/writer_ended.h"
#include "smb/adapter/scratch/copy_label.h"
#include "smb/adapter/scratch/keep_aside.h"
#include "smb/adapter/scratch/scratch_pool.h"

namespace pelk::smb::adapter {
namespace {

bool only_name(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

}  // namespace

void keep_cut_off_copies(const SaveParts& parts) {
  const auto copies = entries_with_extension(parts.pool->folder(), "part");
  if (!copies) return;
  for (const std::string& part : *copies) {
    if (!is_gone(with_extension(part, "land")) || !writer_ended(part) || !only_name(part)) continue;
    const std::optional<CopyLabel> label = read_copy_label(part);
    const std::string name = label ? label->name : platform::last_component(part);
    const std::optional<uint64_t> file = label ? std::optional<uint64_t>(label->file_id) : std::nullopt;
    auto kept = keep_aside(part, parts.pool->recovery(), name, file, kCutOffParagraph);
    if (!kept) {
      log_line(fmt::format("pelkos-smb: could NOT keep the save of {} at {} aside ({}); it stays, and nothing resumes "
                           "it",
                           name, part, kept.error().text));
      continue;
    }
    log_line(fmt::format("pelkos-smb: KEPT the save of {} at {}: a run ended while it was still being written, so "
                         "it may be partial; it is never landed on a guess; the app lists it for the person",
                         name, *kept));
    if (!parts.board) continue;
    if (const std::optional<uint64_t> size = readable_size(*kept))
      parts.board->kept(parts.link->share_name(), file.value_or(0), name, *size, *kept);
  }
}

}  // namespace pelk::smb::adapter

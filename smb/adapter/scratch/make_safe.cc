#include "smb/adapter/scratch/make_safe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "daemon/service/write/stage_files/intent_text.h"
#include "smb/adapter/scratch/private_files.h"

namespace pelk::smb::adapter {

namespace stage_files = service::stage_files;

namespace {

std::string with_extension(std::string_view path, std::string_view extension) {
  std::filesystem::path p{std::string(path)};
  p.replace_extension(std::string(extension));
  return p.string();
}

SmbError as_smb(const IoError& e) { return e.is_out_of_space() ? SmbError(SmbError::DiskFull) : SmbError::io(e); }

// Whether a name stands at path; a look that fails for another reason than "not found" counts as
// standing, so a flag built on it errs toward trying the removal again.
bool stands(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

}  // namespace

std::string intent_path(std::string_view copy_path) { return with_extension(copy_path, "land"); }
std::string intent_temporary_path(std::string_view copy_path) { return with_extension(copy_path, "landing"); }

IoResult<void> write_intent(const std::string& copy_path, std::string_view text, platform::FlushFn flush) {
  if (flush == nullptr) flush = platform::full_flush;
  const std::string temporary = intent_temporary_path(copy_path);
  const std::string land = intent_path(copy_path);
  const std::string folder = platform::folder_of(copy_path);
  auto fail = [&](IoError e) -> IoResult<void> {
    (void)::unlink(temporary.c_str());
    return Err(std::move(e));
  };
  {
    auto opened = open_private(temporary, O_WRONLY | O_CREAT | O_TRUNC);
    if (!opened) return fail(std::move(opened).error());
    if (auto w = platform::write_all(opened->get(), text, temporary); !w) return fail(std::move(w).error());
    if (auto f = flush(opened->get(), temporary); !f) return fail(std::move(f).error());
  }
  if (::rename(temporary.c_str(), land.c_str()) != 0) {
    return fail(IoError::last("rename " + temporary + " to " + land));
  }
  if (auto f = platform::flush_folder(folder, flush); !f) {
    // The caller counts this intent as not written, so it must not stand where the next start
    // would land it behind the caller's back.
    if (::unlink(land.c_str()) == 0 || errno == ENOENT) (void)platform::flush_folder(folder, flush);
    return Err(std::move(f).error());
  }
  return {};
}

SmbResult<void> make_safe(Scratch& scratch, bool record_session, platform::FlushFn flush) {
  // A save part of whose bytes its writer was told never arrived is not the file it meant: no
  // promise may stand that the next start lands it.
  if (auto refusals = scratch.refused.lock(); refusals->error()) return Err(*refusals->error());
  if (flush == nullptr) flush = platform::full_flush;
  if (auto f = flush(scratch.file().get(), scratch.path()); !f) return Err(as_smb(f.error()));
  // An earlier save of the file that has landed already is the version this save builds on (its
  // landing would commit against it): an intent naming the version the copy was opened at would
  // be resumed against a file that has moved on, and kept beside it as a conflict copy.
  if (scratch.earlier_landing) {
    if (std::optional<uint64_t> landed = scratch.earlier_landing->landed_version()) {
      scratch.base_version.store(*landed, std::memory_order_release);
    }
  }
  std::string text = stage_files::intent_head(scratch.drive(), scratch.file_id.load(), scratch.base_version.load(),
                                              scratch.parent(), scratch.name());
  if (record_session) {
    auto stager = scratch.stager()->lock();
    if (stager->started && stager->usable && !stager->given_up && stager->staged_end > 0) {
      text += stage_files::session_line(stager->session, stager->staged_end);
    }
  }
  if (scratch.outcome_unknown.load()) text += stage_files::kUnknownLine;
  if (auto w = write_intent(scratch.path(), text, flush); !w) {
    scratch.intent_written.store(stands(intent_path(scratch.path())));
    return Err(as_smb(w.error()));
  }
  scratch.intent_written.store(true);
  return {};
}

size_t parked(const std::string& scratch_folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(std::filesystem::path(scratch_folder) / "recovery", ec);
  if (ec) return 0;
  size_t count = 0;
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (it->path().extension() == ".part") ++count;
  }
  return count;
}

}  // namespace pelk::smb::adapter

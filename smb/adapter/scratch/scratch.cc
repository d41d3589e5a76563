#include "smb/adapter/scratch/scratch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "daemon/service/write/stage_files/intent_text.h"
#include "daemon/service/write/stage_files/plain_text.h"
#include "platform/log.h"
#include "platform/unicode.h"
#include "smb/adapter/scratch/make_safe.h"
#include "smb/adapter/scratch/private_files.h"

namespace pelk::smb::adapter {

namespace stage_files = service::stage_files;

namespace {

constexpr std::string_view kUnknownReason =
    "a commit did not come back with an answer, so whether it landed is UNKNOWN.";
constexpr std::string_view kUnknownNextStep =
    "The next start asks the drive whether it landed, and lands it if it did not.";

std::string stem_of(const std::string& path) {
  return platform::lossy_utf8(std::filesystem::path(path).stem().string());
}

int64_t millis_of(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000 + static_cast<int64_t>(t.tv_nsec) / 1'000'000;
}

}  // namespace

std::unique_ptr<Scratch> Scratch::at(platform::Fd file, std::string path, uint64_t parent, std::string name,
                                     std::string recovery, std::string drive) {
  return std::unique_ptr<Scratch>(new Scratch(std::move(file), std::move(path), parent, std::move(name),
                                              std::move(recovery), std::move(drive)));
}

Scratch::Scratch(platform::Fd file, std::string path, uint64_t parent, std::string name, std::string recovery,
                 std::string drive)
    : file_(std::move(file)),
      path_(std::move(path)),
      name_(std::move(name)),
      drive_(std::move(drive)),
      recovery_(std::move(recovery)),
      parent_(parent),
      stager_(new_stager()) {}

Scratch::~Scratch() {
  std::shared_ptr<PreStaging> task = std::move(*pre_staging.lock());
  if (task) task->abort();
  task.reset();
  finish();
}

void Scratch::set_dirty(bool owed_now) {
  owed.store(owed_now);
  if (!opens) return;
  if (told_saving.exchange(owed_now) != owed_now) opens->change(file_id.load(), kOpenSaving, owed_now);
}

IoResult<void> Scratch::unpromise() {
  if (!intent_written.exchange(false)) return {};
  const std::string land = intent_path(path_);
  if (::unlink(land.c_str()) != 0 && errno != ENOENT) {
    IoError e = IoError::last("remove " + land);
    intent_written.store(true);
    return Err(std::move(e));
  }
  if (auto f = platform::flush_folder(platform::folder_of(path_)); !f) {
    intent_written.store(true);
    return f;
  }
  return {};
}

bool Scratch::under_eject_mark(const WallMillis& now) {
  if (!owed.load() || intent_written.load()) return false;
  const std::string mark = platform::join(platform::folder_of(path_), kEjectMark);
  struct stat st {};
  if (::stat(mark.c_str(), &st) != 0) return false;
  const int64_t modified = millis_of(st.st_mtim);
  const int64_t at = now();
  if (modified > at || at - modified < kEjectMarkFresh) return true;
  (void)::unlink(mark.c_str());
  return false;
}

bool Scratch::intent_stands() {
  struct stat st {};
  if (::lstat(intent_path(path_).c_str(), &st) != 0 && errno == ENOENT) {
    intent_written.store(false);
    return false;
  }
  return true;
}

void Scratch::finish() {
  if (finished_.exchange(true)) return;
  if (opens && told_saving.exchange(false)) opens->change(file_id.load(), kOpenSaving, false);

  if (!owed.load() && !outcome_unknown.load()) {
    if (intent_written.load()) (void)::unlink(intent_path(path_).c_str());
    (void)::unlink(path_.c_str());
    return;
  }

  // The flag alone is not trusted here: an intent that a failed flush took back would leave the
  // bytes in the scratch folder with nothing to land them.
  if (intent_written.load() && intent_stands()) {
    if (outcome_unknown.load()) {
      if (auto marked = make_safe(*this, false); !marked) {
        if (!intent_written.load()) {
          park();
          return;
        }
        log_line(fmt::format(
            "pelkos-smb: could not mark the save of {} unsettled ({}); the next start lands it as an ordinary save",
            name_, marked.error().display()));
      }
    }
    log_line(fmt::format(
        "pelkos-smb: the save of {} had not landed when its handle ended; it is left at {} and the next start lands it",
        name_, path_));
    return;
  }
  park();
}

void Scratch::park() {
  const bool unknown = outcome_unknown.load();
  const std::string stem = stem_of(path_);
  const pid_t pid = ::getpid();
  (void)make_private_folders(recovery_);

  // Taking a slot is one exclusive step (a hard link, or a rename that refuses an existing name),
  // so the first slot whose ".part" is free is the one taken.
  std::string slot;
  for (int n = 0; n < kRecoverySlots; ++n) {
    std::string candidate = platform::join(recovery_, fmt::format("{}-{}-{}.part", pid, stem, n));
    IoResult<void> taken = {};
    if (unknown) {
      if (::link(path_.c_str(), candidate.c_str()) != 0) taken = Err(IoError::last("link " + candidate));
    } else {
      taken = platform::rename_exclusive(path_, candidate);
    }
    if (taken) {
      slot = std::move(candidate);
      break;
    }
    if (taken.error().code == EEXIST) continue;
    log_line(fmt::format("pelkos-smb: could not park the save for {}; the bytes are still at {}", name_, path_));
    return;
  }
  if (slot.empty()) {
    log_line(fmt::format("pelkos-smb: no free recovery slot for {}; the bytes are still at {}", name_, path_));
    return;
  }

  std::string reason(unknown ? kUnknownReason : kOwedReason);
  std::string next_step(unknown ? kUnknownNextStep : kOwedNextStep);
  if (!unknown) {
    auto refusals = refused.lock();
    if (refusals->any()) {
      struct stat st {};
      const uint64_t held = ::fstat(file_.get(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
      reason = fmt::format("a write to it was refused ({}), so its writer was told it failed and it was never "
                           "committed.",
                           refusals->why());
      next_step = fmt::format("It holds {} bytes, and {}; the file on the drive was not changed by it. Nothing "
                              "will replay it; decide by hand.",
                              held, refusals->missing_text());
    }
  }
  const std::string extra =
      unknown ? fmt::format("The same bytes are also still at {}, which is the name the daemon may\nstill be reading. "
                            "Deleting only this copy frees nothing; delete both,\nand only once no commit for this "
                            "file is in flight.\n",
                            path_)
              : std::string();
  const uint64_t id = file_id.load();
  const uint64_t base = base_version.load();
  const std::string free_text =
      fmt::format("save for {} (parent id {}, file id {}, base content version {})\n{}\n{}\n{}",
                  stage_files::controls_as_spaces(name_), parent_, id, base, reason, next_step, extra);
  const std::string note_path = std::filesystem::path(slot).replace_extension(".txt").string();
  if (auto written = write_private(note_path, stage_files::parked_note(drive_, id, base, parent_, name_, unknown,
                                                                       free_text));
      !written) {
    log_line(fmt::format("pelkos-smb: parked {} but could not write its note: {}", slot, written.error().text));
  }
  log_line(fmt::format("pelkos-smb: KEPT a save for {} at {} -- {} {}", name_, slot, reason, next_step));
  if (!unknown && on_parked) {
    struct stat st {};
    on_parked(*this, slot, ::stat(slot.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0);
  }
}

}  // namespace pelk::smb::adapter

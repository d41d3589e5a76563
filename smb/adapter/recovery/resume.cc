#include "smb/adapter/recovery/resume.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "daemon/service/write/stage_files/intent.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/result.h"
#include "smb/adapter/opens/opens.h"
#include "smb/adapter/recovery/stage_entries.h"
#include "smb/adapter/scratch/private_files.h"
#include "smb/adapter/scratch/writing.h"

namespace pelk::smb::adapter {

namespace stage_files = service::stage_files;

namespace {

// When a save was made, for the order of the resumed saves. A later save of a file is opened only
// once the earlier one was closed, so its copy's last write never comes first; the intent's own
// time says nothing of that order, since an intent is rewritten whenever a lost answer makes a
// save unsettled and again when it is settled, and an older save resumed after a newer one would
// land over it. Copies of one run written within one tick of the file-system clock are ordered by
// their number; what is left equal, by the intent's time and then its path.
struct Waiting {
  int64_t seconds = 0;  // the copy's modification time (the intent's when the copy has none)
  int64_t nanoseconds = 0;
  int64_t writer = -1;  // "{writer}-{number}", the copy's name; -1 for a name of another form
  int64_t number = -1;
  int64_t intent_seconds = 0;
  int64_t intent_nanoseconds = 0;
  std::string land;

  auto key() const { return std::tie(seconds, nanoseconds, writer, number, intent_seconds, intent_nanoseconds, land); }
};

// The two decimal numbers of a "{writer}-{number}" stem.
std::optional<std::pair<int64_t, int64_t>> writer_and_number(const std::string& stem) {
  const size_t dash = stem.find('-');
  if (dash == std::string::npos) return std::nullopt;
  int64_t writer = 0, number = 0;
  const char* end = stem.data() + stem.size();
  auto w = std::from_chars(stem.data(), stem.data() + dash, writer);
  auto n = std::from_chars(stem.data() + dash + 1, end, number);
  if (w.ec != std::errc() || w.ptr != stem.data() + dash || n.ec != std::errc() || n.ptr != end) return std::nullopt;
  return std::make_pair(writer, number);
}

// The intents whose modification time can be read, in the order their saves were made.
std::vector<Waiting> oldest_first(const std::vector<std::string>& lands) {
  std::vector<Waiting> out;
  for (const std::string& land : lands) {
    struct stat st {};
    if (::lstat(land.c_str(), &st) != 0) continue;
    Waiting w;
    w.intent_seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    w.intent_nanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    struct stat copy {};
    const bool dated = ::lstat(with_extension(land, "part").c_str(), &copy) == 0;
    w.seconds = dated ? static_cast<int64_t>(copy.st_mtim.tv_sec) : w.intent_seconds;
    w.nanoseconds = dated ? static_cast<int64_t>(copy.st_mtim.tv_nsec) : w.intent_nanoseconds;
    if (auto named = writer_and_number(stem_of(land))) std::tie(w.writer, w.number) = *named;
    w.land = land;
    out.push_back(std::move(w));
  }
  std::sort(out.begin(), out.end(), [](const Waiting& a, const Waiting& b) { return a.key() < b.key(); });
  return out;
}

// Why a save cannot be resumed, and whether that is because its copy is gone.
struct NotResumed {
  std::string reason;
  bool copy_gone = false;
};

struct Resumable {
  stage_files::Intent intent;
  platform::Fd file;
};

Result<Resumable, NotResumed> check(const std::string& land, const std::string& part, const std::string& drive) {
  auto text = platform::read_file(land);
  if (!text) return Err(NotResumed{fmt::format("its intent is unreadable: {}", text.error().text)});
  auto intent = stage_files::parse_intent(*text);
  if (!intent) return Err(NotResumed{intent.error()});
  if (intent->drive && *intent->drive != drive) {
    return Err(NotResumed{
        fmt::format("it was made on drive {}, not {}, and it lands only on its own drive", *intent->drive, drive)});
  }
  auto file = open_private(part, O_RDWR);
  if (!file) {
    return Err(
        NotResumed{fmt::format("its scratch is unreadable: {}", file.error().text), file.error().code == ENOENT});
  }
  return Resumable{std::move(intent).value(), std::move(file).value()};
}

// The copy of the intent, as its handle left it when the save was made safe.
std::unique_ptr<Scratch> rebuild(const SaveParts& parts, const std::string& drive, const std::string& part,
                                 Resumable resumable) {
  const stage_files::Intent& intent = resumable.intent;
  std::unique_ptr<Scratch> scratch =
      Scratch::at(std::move(resumable.file), part, intent.parent, intent.name, parts.pool->recovery(), drive);
  scratch->file_id = intent.id;
  scratch->base_version = intent.version;
  scratch->dirty()->store(true);
  scratch->intent_written = true;
  {
    auto stager = scratch->stager()->lock();
    if (intent.session) {
      // The daemon may still hold the prefix it staged for this session: the commit may reuse it.
      *stager = Stager(intent.session->id);
      stager->staged_end = intent.session->staged;
      stager->started = true;
      stager->usable = true;
    } else {
      stager->given_up = true;
    }
  }
  if (intent.unknown) scratch->outcome_unknown = true;
  scratch->writing.emplace(Writing::register_writer(parts.link, intent.id, *scratch));
  scratch->earlier_landing = parts.link->landing(intent.id);
  scratch->owed = true;
  if (parts.opens) {
    scratch->opens = parts.opens;
    scratch->told_saving = true;
    parts.opens->change(intent.id, kOpenSaving, true);
  }
  return scratch;
}

}  // namespace

size_t resume_intents(const SaveParts& parts, const std::string& drive, const HandOver& hand_over) {
  const auto lands = entries_with_extension(parts.pool->folder(), "land");
  if (!lands) return 0;
  size_t resumed = 0;
  for (const Waiting& waiting : oldest_first(*lands)) {
    const std::string& land = waiting.land;
    const std::string part = with_extension(land, "part");
    auto checked = check(land, part, drive);
    if (!checked) {
      const NotResumed& why = checked.error();
      if (why.copy_gone) {
        log_line(
            fmt::format("pelkos-smb: the save {} cannot be resumed: its scratch is gone ({}); its intent is removed",
                        land, why.reason));
        (void)::unlink(land.c_str());
      } else {
        log_line(
            fmt::format("pelkos-smb: could NOT resume the save {} ({}); its bytes are at {}", land, why.reason, part));
      }
      continue;
    }
    std::unique_ptr<Scratch> scratch = rebuild(parts, drive, part, std::move(checked).value());
    log_line(fmt::format("pelkos-smb: resuming the save of {} that an earlier run answered at CLOSE and had not landed",
                         scratch->name()));
    std::optional<OpenMark> mark;
    if (parts.opens) mark.emplace(parts.opens, scratch->file_id.load(), kOpenWrite);
    hand_over(parts, std::move(scratch), std::move(mark));
    ++resumed;
  }
  return resumed;
}

}  // namespace pelk::smb::adapter

/*
 * Keeps one note file per process, named by its pid, and uses the notes to end processes that
 * outlived their session. As the system reuses pids, a process is recognised by its pid together
 * with its start time from /proc. Notes are read back and judged living or not, then narrowed to
 * those whose socket no longer has the identity noted. The clean-up signals supervisors first and
 * the rest after. The folder is read afresh for each query, so no list of processes is held in
 * memory between calls.
 */
#include "tools/pelkos-supervisor/agent_records.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <thread>

#include "platform/files.h"

namespace pelk::supervisor {
namespace {

// The notes only say what runs now: a power cut ends those processes too, so nothing is flushed.
IoResult<void> noFlush(int, std::string_view) { return {}; }

// Makes each prefix in turn: "/a/b" gives "/a", then "/a/b". Starting at 1 skips the leading
// slash. A folder that already exists is fine, and on failure errno is left for the caller's
// message.
bool makeFolders(const std::string& folder) {
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool parsePid(const std::string& name, pid_t& pid) {
  // Nine digits at most keep the value within a 32-bit pid_t. Names such as "." and ".." fail the
  // digit test, so the folder scan passes over them.
  if (name.empty() || name.size() > 9) return false;
  long v = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  pid = pid_t(v);
  // Zero is refused because kill would take it as the caller's whole process group.
  return v > 0;
}

// The file's lines: the start time, what it is, the socket's device, inode and change time, the
// socket's path.
std::optional<AgentRecord> parse(pid_t pid, const std::string& text) {
  std::istringstream lines(text);
  AgentRecord r;
  r.pid = pid;
  std::string started, what, ids, socket;
  if (!std::getline(lines, started) || !std::getline(lines, what) || !std::getline(lines, ids) ||
      !std::getline(lines, socket))
    return std::nullopt;
  // The start time and the three socket numbers are joined to be read in one go. The other two
  // lines are taken whole, so they may contain spaces.
  std::istringstream numbers(started + " " + ids);
  unsigned long long dev = 0, ino = 0;
  long long changed = 0;
  if (!(numbers >> r.started >> dev >> ino >> changed) || what.empty() || socket.empty()) return std::nullopt;
  r.what = what;
  r.socket = socket;
  r.identity = {dev_t(dev), ino_t(ino), int64_t(changed)};
  return r;
}

struct Found {
  AgentRecord record;
  bool living = false;
};

std::vector<Found> readAll(const std::string& folder) {
  std::vector<Found> out;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return out;
  while (dirent* e = ::readdir(dir)) {
    pid_t pid = 0;
    if (!parsePid(e->d_name, pid)) continue;
    auto text = platform::read_file(platform::join(folder, e->d_name));
    std::optional<AgentRecord> r = text ? parse(pid, *text) : std::nullopt;
    if (!r) {
      // A note that cannot be read or parsed is kept in the list as not living, with just its pid,
      // so that the clean-up can delete its file.
      out.push_back({AgentRecord{pid, 0, "", "", {}}, false});
      continue;
    }
    const std::optional<uint64_t> started = processStarted(pid);
    // If the note says 5000 and the pid now belongs to a process started at 9000, the noted one
    // has ended.
    out.push_back({*r, started && *started == r->started});
  }
  ::closedir(dir);
  return out;
}

void sleepFor(const EndingPolicy& policy, int64_t nanos) {
  if (policy.sleep) return policy.sleep(nanos);
  std::this_thread::sleep_for(std::chrono::nanoseconds(nanos));
}

bool stillRuns(const AgentRecord& r) {
  const std::optional<uint64_t> started = processStarted(r.pid);
  return started && *started == r.started;
}

// Sends `signal` to each that still runs, then waits up to the grace for all of them to end;
// answers those still running then.
std::vector<AgentRecord> signalAndWait(const std::vector<AgentRecord>& group, int signal, const EndingPolicy& policy) {
  // The start time is compared again right before the signal, since the pid may have passed to
  // another process after the notes were read.
  for (const AgentRecord& r : group)
    if (stillRuns(r)) ::kill(r.pid, signal);
  const int64_t until = policy.clock() + policy.grace_nanos;
  std::vector<AgentRecord> left = group;
  for (;;) {
    // The look comes before the deadline test, so even a grace of zero checks once who is left.
    std::erase_if(left, [](const AgentRecord& r) { return !stillRuns(r); });
    if (left.empty() || policy.clock() >= until) return left;
    sleepFor(policy, policy.look_nanos);
  }
}

}  // namespace

std::optional<uint64_t> processStarted(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  struct stat st {};
  // A process of another user counts as not running, so it is never matched to a note.
  if (::stat(proc.c_str(), &st) != 0 || st.st_uid != ::getuid()) return std::nullopt;
  auto text = platform::read_file(proc + "/stat");
  if (!text) return std::nullopt;
  // "pid (comm) state ppid …": the name may hold spaces and parentheses, so fields count from
  // after its last ')'. The state is field 3, the start time field 22.
  const size_t close = text->rfind(')');
  // For "12 (a) b) S 1" the last parenthesis is the one before S, so the count starts at the
  // state.
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text->substr(close + 1));
  std::string field;
  uint64_t started = 0;
  for (int n = 3; n <= 22; ++n) {
    if (!(fields >> field)) return std::nullopt;
    // A zombie has ended but stays in /proc until its parent collects it. Counting it as running
    // would make the wait use up its whole grace.
    if (n == 3 && (field == "Z" || field == "X" || field == "x")) return std::nullopt;
    if (n == 22) {
      std::istringstream number(field);
      if (!(number >> started)) return std::nullopt;
    }
  }
  return started;
}

// Answers nothing on success, else a sentence saying what failed. The process must still be
// running, because its start time is part of the note.
std::optional<std::string> AgentRecords::note(pid_t pid, const std::string& what) {
  const std::optional<uint64_t> started = processStarted(pid);
  if (!started) return "pid " + std::to_string(pid) + " (" + what + ") ended before it could be noted";
  if (!makeFolders(folder_)) return "cannot make " + folder_ + ": " + std::strerror(errno);
  const std::string text = std::to_string(*started) + "\n" + what + "\n" + std::to_string(identity_.dev) + " " +
                           std::to_string(identity_.ino) + " " + std::to_string(identity_.changed_nanos) + "\n" +
                           socket_ + "\n";
  auto written = platform::replace_file(platform::join(folder_, std::to_string(pid)), text, 0600, noFlush);
  if (!written) return written.error().text;
  return std::nullopt;
}

void AgentRecords::forget(pid_t pid) { ::unlink(platform::join(folder_, std::to_string(pid)).c_str()); }

std::vector<AgentRecord> AgentRecords::living() const {
  std::vector<AgentRecord> out;
  for (const Found& f : readAll(folder_))
    if (f.living) out.push_back(f.record);
  return out;
}

std::vector<AgentRecord> AgentRecords::ofEndedSessions() const {
  std::vector<AgentRecord> out;
  for (const AgentRecord& r : living()) {
    // The caller's own note is skipped, so the clean-up cannot signal the process that runs it.
    if (r.pid == ::getpid()) continue;
    // The path alone does not decide: a new socket made there by a later session has a different
    // identity, and the older processes still count as left over.
    if (identityOf(r.socket) == r.identity) continue;  // its session's socket still stands
    out.push_back(r);
  }
  return out;
}

std::vector<std::string> AgentRecords::endEndedSessions(const EndingPolicy& policy) const {
  std::vector<std::string> lines;
  // Notes of processes that have ended since (their supervisor was killed, say) only mislead.
  for (const Found& f : readAll(folder_))
    if (!f.living) ::unlink(platform::join(folder_, std::to_string(f.record.pid)).c_str());
  // Each pass reads the notes again, so agents that stopped along with their supervisor in the
  // first pass are not signalled or reported in the second.
  auto end = [&](bool supervisors) {
    std::vector<AgentRecord> group;
    for (const AgentRecord& r : ofEndedSessions())
      if ((r.what == kSupervisorRecord) == supervisors) group.push_back(r);
    if (group.empty()) return;
    std::vector<AgentRecord> stubborn = signalAndWait(group, SIGTERM, policy);
    // Only those that outlasted the SIGTERM grace get SIGKILL, followed by a second wait of the
    // same length.
    if (!stubborn.empty()) signalAndWait(stubborn, SIGKILL, policy);
    for (const AgentRecord& r : group) {
      const bool killed = std::find_if(stubborn.begin(), stubborn.end(), [&](const AgentRecord& s) {
                            return s.pid == r.pid;
                          }) != stubborn.end();
      lines.push_back("pelkos-supervisor: ended pid " + std::to_string(r.pid) + " (" + r.what +
                      "), left running by a session that has ended (its socket " + r.socket + " is gone)" +
                      (killed ? "; it did not end on SIGTERM and was killed" : ""));
      // The note of a process that survives even SIGKILL stays, so a later clean-up can find it
      // again.
      if (!stillRuns(r)) ::unlink(platform::join(folder_, std::to_string(r.pid)).c_str());
    }
  };
  // A supervisor stops its own agents when it is asked to end; what it leaves is ended after.
  end(true);
  end(false);
  return lines;
}

}  // namespace pelk::supervisor

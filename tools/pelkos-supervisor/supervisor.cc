/*
 * Keeps a table of units by name and moves each one through its states as verbs, child exits and
 * time come in. start() spawns a child or refuses, and ended() turns a wait status into the next
 * state. ended() starts nothing itself: it sets a due time, so the owner's loop must call tick()
 * once nextDue() is reached, and childExited() for a child that ends on its own. A child stopped
 * by a verb is settled at once with the status stop() returns.
 */
#include "tools/pelkos-supervisor/supervisor.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>

#include "platform/files.h"

namespace pelk::supervisor {
namespace {

Reply usage(const std::string& why) { return {1, "", why}; }

}  // namespace

Reply Supervisor::command(const std::vector<std::string>& args) {
  if (args.empty()) return usage("pelkos-supervisor: no verb given");
  const std::string& verb = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (verb == "enable") return enable(rest);
  if (verb == "disable") return disable(rest);
  if (verb == "show") return show(rest);
  if (verb == "restart") return restart(rest);
  if (verb == "reset-failed") return resetFailed(rest);
  return usage("pelkos-supervisor: unknown verb " + verb);
}

Reply Supervisor::enable(const std::vector<std::string>& args) {
  // Without --now the unit is only enabled: a program that is already running enables its own
  // login unit, and a start would run a second copy.
  const bool now = args.size() == 2 && args[0] == "--now";
  if (!now && args.size() != 1) return usage("usage: enable [--now] <unit file>");
  const std::string& file = args.back();
  auto text = platform::read_file(file);
  if (!text) return {1, "", "Unit file " + file + " does not exist."};
  auto spec = parseUnitFile(*text, platform::last_component(file));
  if (!spec) return {1, "", spec.error()};
  // Enabling a known name again replaces its file and settings but keeps its pid, state and start
  // history; a running child goes on until its next start.
  Unit& u = units_[spec->name];
  u.file = file;
  u.spec = std::move(*spec);
  u.enabled = true;
  if (now && u.sub != "running" && u.sub != "auto-restart") start(u);
  return {};
}

Reply Supervisor::disable(const std::vector<std::string>& args) {
  const bool now = args.size() == 2 && args[0] == "--now";
  if (!now && args.size() != 1) return usage("usage: disable [--now] <unit>");
  auto it = units_.find(args.back());
  if (it == units_.end()) return {1, "", "Unit " + args.back() + " does not exist."};
  Unit& u = it->second;
  u.enabled = false;
  // tick() looks at the due time and not at enabled, so a planned restart must be dropped here or
  // it would still happen.
  u.due.reset();
  if (!now) return {};
  if (u.pid) ended(u, children_.stop(u.pid), false);
  // A unit waiting for its restart has no pid, so ended() was not called above and the state is
  // set by hand.
  if (u.sub == "auto-restart") u.active = "inactive", u.sub = "dead";
  return {};
}

Reply Supervisor::restart(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage("usage: restart <unit>");
  auto it = units_.find(args[0]);
  if (it == units_.end()) return {5, "", "Unit " + args[0] + " not found."};
  Unit& u = it->second;
  // stop() waits for the old child, so two copies do not overlap.
  if (u.pid) ended(u, children_.stop(u.pid), false);
  u.due.reset();
  start(u);
  if (u.result == "start-limit-hit")
    return {1, "", "Job for " + u.spec.name + " failed: the start limit was hit. Run reset-failed first."};
  return {};
}

Reply Supervisor::resetFailed(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage("usage: reset-failed <unit>");
  auto it = units_.find(args[0]);
  if (it == units_.end()) return {};
  Unit& u = it->second;
  // With the old starts kept, the next start could hit the limit again until they age out of the
  // interval.
  u.starts.clear();
  u.result = "success";
  if (u.active == "failed") u.active = "inactive", u.sub = "dead";
  return {};
}

// A null unit is one not in the table: it reads as not found, inactive and dead. An unknown
// property name gives an empty value.
std::string Supervisor::property(const Unit* u, const std::string& name) const {
  // A unit enabled from a file that has gone since (the copy that enabled it moved) is known but
  // no longer loads, as systemd shows it after a reload.
  if (name == "LoadState") {
    struct stat st {};
    return u && ::stat(u->file.c_str(), &st) == 0 ? "loaded" : "not-found";
  }
  if (name == "ActiveState") return u ? u->active : "inactive";
  if (name == "SubState") return u ? u->sub : "dead";
  if (name == "Result") return u ? u->result : "success";
  if (name == "ExecMainStatus") return std::to_string(u ? u->exec_main_status : 0);
  if (name == "MainPID") return std::to_string(u ? u->pid : 0);
  if (name == "UnitFileState") return u ? (u->enabled ? "enabled" : "disabled") : "";
  if (name == "FragmentPath") return u ? u->file : "";
  return "";
}

Reply Supervisor::show(const std::vector<std::string>& args) {
  std::vector<std::string> names;
  bool value_only = false;
  std::optional<std::string> unit;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-p" && i + 1 < args.size()) {
      const std::string& list = args[++i];
      size_t a = 0;
      // Empty names are skipped. For "A,B" the cuts are at 0 to 1 and 2 to 3, then a becomes 4,
      // past the length, and the loop ends.
      while (a <= list.size()) {
        size_t b = list.find(',', a);
        if (b == std::string::npos) b = list.size();
        if (b > a) names.push_back(list.substr(a, b - a));
        a = b + 1;
      }
    } else if (args[i] == "--value") {
      value_only = true;
    } else {
      unit = args[i];
    }
  }
  if (!unit) return usage("usage: show -p <names> [--value] <unit>");
  if (names.empty()) names = {"LoadState", "ActiveState", "SubState", "Result", "ExecMainStatus", "MainPID"};
  auto it = units_.find(*unit);
  const Unit* u = it == units_.end() ? nullptr : &it->second;
  Reply r;
  for (const auto& n : names) r.out += (value_only ? "" : n + "=") + property(u, n) + "\n";
  return r;
}

// The limit is a sliding window. With a burst of 3 and an interval of 10 s, starts at 0, 1 and 2 s
// make one at 9 s fail, while at 10 s the first has aged out and a start passes.
void Supervisor::start(Unit& u) {
  const int64_t now = clock_();
  while (!u.starts.empty() && now - u.starts.front() >= u.spec.start_limit_interval_nanos) u.starts.pop_front();
  if (int(u.starts.size()) >= u.spec.start_limit_burst) {
    u.result = "start-limit-hit";
    u.active = "failed";
    u.sub = "failed";
    u.due.reset();
    return;
  }
  // Counted before the spawn, so a program that cannot start also uses up the burst and its
  // restarts come to an end.
  u.starts.push_back(now);
  u.due.reset();
  std::string failure;
  auto pid = children_.start(u.spec, failure);
  if (!pid) {
    u.pid = 0;
    // A wait status holds the exit code in its second byte, so 203 << 8 (51968) reads back in
    // ended() as a plain exit with 203.
    u.exec_main_status = kSpawnFailedStatus;
    // As systemd's own spawn failure: an exit with status 203, restarted by the rule.
    ended(u, kSpawnFailedStatus << 8, true);
    return;
  }
  u.pid = *pid;
  u.active = "active";
  u.sub = "running";
}

void Supervisor::ended(Unit& u, int wait_status, bool restart_allowed) {
  // Zero means no child: childExited() can no longer match this unit, and the verbs will not stop
  // a pid the system may have reused.
  u.pid = 0;
  const bool signalled = WIFSIGNALED(wait_status);
  const int code = signalled ? WTERMSIG(wait_status) : WEXITSTATUS(wait_status);
  u.exec_main_status = code;
  // As systemd counts them: exit 0, or an end by one of the signals that ask a program to stop.
  const bool clean = signalled ? (code == SIGHUP || code == SIGINT || code == SIGTERM || code == SIGPIPE) : code == 0;
  bool again = false;
  if (restart_allowed && u.enabled) {
    if (u.spec.restart == RestartRule::always) again = true;
    if (u.spec.restart == RestartRule::onFailure) again = !clean;
    // Only exit codes are looked up, since a signal's number could equal a listed code. This
    // overrides "always" too.
    if (!signalled && u.spec.prevent_restart.count(code)) again = false;
  }
  if (again) {
    u.active = "activating";
    u.sub = "auto-restart";
    u.due = clock_() + u.spec.restart_nanos;
    return;
  }
  // A requested stop ends inactive even when the child had to be killed. Otherwise an unclean end
  // that gets no restart, such as an exit with a prevented code, falls through to failed.
  if (!restart_allowed || clean) {
    u.active = "inactive";
    u.sub = "dead";
    if (clean) u.result = "success";
    return;
  }
  u.active = "failed";
  u.sub = "failed";
  u.result = code == kSpawnFailedStatus && !signalled ? "exec" : signalled ? "signal" : "exit-code";
}

// A pid no unit holds is ignored.
void Supervisor::childExited(pid_t pid, int wait_status) {
  for (auto& [name, u] : units_)
    if (u.pid == pid) {
      ended(u, wait_status, true);
      return;
    }
}

// start() clears the due time or, after a failed spawn, ended() may set a new one, which waits for
// a later tick.
void Supervisor::tick() {
  const int64_t now = clock_();
  for (auto& [name, u] : units_)
    if (u.due && *u.due <= now) start(u);
}

std::optional<int64_t> Supervisor::nextDue() const {
  std::optional<int64_t> out;
  for (const auto& [name, u] : units_)
    if (u.due && (!out || *u.due < *out)) out = u.due;
  return out;
}

// Passing false to ended() keeps the restart rule from planning a new start for a child stopped
// here.
void Supervisor::stopAll() {
  for (auto& [name, u] : units_) {
    u.due.reset();
    if (u.pid) ended(u, children_.stop(u.pid), false);
  }
}

}  // namespace pelk::supervisor

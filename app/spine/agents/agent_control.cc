/*
 * Turns agent labels into service manager command lines and runs them. Queries go through
 * runWithOutput, which captures what the tool prints, while changes go through
 * desktop::runProcess. Registering first writes the unit through writeCopyUnit, and a restart
 * first has to pass its token check. The calls block until the tool exits, except
 * restartDaemonAgent, which moves the wait to another thread.
 */
#include "app/spine/agents/agent_control.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "app/spine/agents/agent_units.h"
#include "platform/desktop/app_log.h"
#include "platform/files.h"

extern char** environ;

namespace pelk::spine {
namespace {

// The manager's prefix goes before the verb, so a restart under systemctl becomes `--user restart
// <unit>`, and under the supervisor just `restart <unit>`.
std::vector<std::string> verb(const AgentManager& m, std::initializer_list<std::string> rest) {
  std::vector<std::string> out = m.prefix;
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// A label with no known unit is passed on unchanged, as if it were itself the unit name.
std::string unitOr(const std::string& label) { return unitOfAgent(label).value_or(label); }

}  // namespace

std::optional<std::string> unitOfAgent(const std::string& label) {
  if (label == kDaemonAgent) return std::string("pelkos-daemon.service");
  if (label == kSmbAgent) return std::string("pelkos-smb.service");
  return std::nullopt;
}

AgentManager chooseAgentManager(const std::optional<std::string>& runtime_dir, const std::string& supervisor,
                                const std::string& unit_folder, const std::string& systemctl) {
  struct stat st {};
  if (runtime_dir && ::stat((*runtime_dir + "/systemd/private").c_str(), &st) == 0)
    return {systemctl, {"--user"}, unit_folder};
  return {supervisor, {}, unit_folder};
}

std::vector<std::string> registerArguments(const AgentManager& m, const std::string& label) {
  // Enabling takes the path of the unit file, since the install's folder need not be on the
  // manager's search path; the other verbs use the bare unit name.
  return verb(m, {"enable", "--now", platform::join(m.unit_folder, unitOr(label))});
}
std::vector<std::string> unregisterArguments(const AgentManager& m, const std::string& label) {
  return verb(m, {"disable", "--now", unitOr(label)});
}
std::vector<std::string> printArguments(const AgentManager& m, const std::string& label) {
  return verb(m, {"show", "-p", "LoadState,ActiveState,SubState,Result,ExecMainStatus", unitOr(label)});
}
std::vector<std::string> kickstartArguments(const AgentManager& m, const std::string& label) {
  return verb(m, {"restart", unitOr(label)});
}
std::vector<std::string> bootoutArguments(const AgentManager& m, const std::string& label) {
  return verb(m, {"reset-failed", unitOr(label)});
}

OutputRun runWithOutput(const std::string& path, const std::vector<std::string>& arguments) {
  int out[2];
  // Close-on-exec keeps both pipe ends out of programs other threads start meanwhile; a stray copy
  // of the write end would hold off end of file. The dup2 below gives the child its own copy as
  // descriptor 1, without that flag.
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // These pointers borrow from `path` and `arguments`, which outlive the spawn call; the list has
  // to end in a null pointer.
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  // The parent's write end is closed next, before any reading: while it stayed open, the read loop
  // would wait forever for end of file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    return {};
  }
  // The pipe is drained before waiting for the exit. In the other order, a child that filled the
  // pipe would block on its write while this side blocked in waitpid.
  std::string bytes;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buf, size_t(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return {desktop::process_detail::statusCode(status), desktop::process_detail::errorText(bytes)};
}

std::optional<std::string> runForOutput(const std::string& path, const std::vector<std::string>& arguments) {
  OutputRun run = runWithOutput(path, arguments);
  if (run.status != 0) return std::nullopt;
  return run.out;
}

Result<bool, std::string> agentKnown(const AgentManager& m, const std::string& label) {
  OutputRun run = runWithOutput(m.tool, verb(m, {"show", "-p", "LoadState", "--value", unitOr(label)}));
  // -1 is what runWithOutput leaves when the pipe or the spawn fails. A tool that ran but exited
  // with another nonzero status is no error here: it answers false.
  if (run.status == -1) return Err(std::string("the service manager could not be started"));
  return run.status == 0 && run.out == "loaded";
}

HandleStatus handleStatus(const AgentManager& m, const std::string& label) {
  // A failed query is not reported; like any state other than "enabled", it leaves the answer to
  // whether the unit file exists.
  auto text = runForOutput(m.tool, verb(m, {"show", "-p", "UnitFileState", "--value", unitOr(label)}));
  if (text && *text == "enabled") return HandleStatus::enabled;
  struct stat st {};
  const std::string& folder = m.templates.empty() ? m.unit_folder : m.templates;
  if (::stat(platform::join(folder, unitOr(label)).c_str(), &st) != 0) return HandleStatus::notFound;
  return HandleStatus::notRegistered;
}

AgentVerdict agentVerdict(const AgentManager& m, const std::string& label) {
  return judgeShow(runForOutput(m.tool, printArguments(m, label)));
}

desktop::ProcessOutcome registerAgent(const AgentManager& m, const std::string& label) {
  // The unit has to be in place before `enable` names its path; if writing fails, the tool is not
  // run and the error comes back with status 1.
  if (auto written = writeCopyUnit(m, label); !written.ok()) return {1, written.error()};
  return desktop::runProcess(m.tool, registerArguments(m, label));
}
desktop::ProcessOutcome unregisterAgent(const AgentManager& m, const std::string& label) {
  return desktop::runProcess(m.tool, unregisterArguments(m, label));
}
desktop::ProcessOutcome bootoutAgent(const AgentManager& m, const std::string& label) {
  return desktop::runProcess(m.tool, bootoutArguments(m, label));
}

desktop::ProcessOutcome kickstartAgent(const AgentManager& m, Safeguard::Action action, const std::string& label,
                                       TokenCheck check, PresentedToken token) {
  if (!check(action, token.token, token.subject)) return {1, "refused: a forged token"};
  desktop::appLogger("host").log("restarting %{public}s for %{public}s", label, Safeguard::rawValue(action));
  return desktop::runProcess(m.tool, kickstartArguments(m, label));
}

std::future<desktop::ProcessOutcome> restartDaemonAgent(AgentManager m, Safeguard::Action action, PresentedToken token) {
  // Manager, action and token are held by value, since the caller may return before the thread
  // runs. The future comes from std::async, so destroying it unread waits for the restart to
  // finish.
  return std::async(std::launch::async, [m = std::move(m), action, token] {
    return kickstartAgent(m, action, kDaemonAgent, checkRestartToken, token);
  });
}

}  // namespace pelk::spine

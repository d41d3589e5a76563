/*
 * Runs both ends of a local socket: the server's poll loop, which owns the agents' processes, and
 * the client, which sends one command line and prints the reply. The server takes its lock, binds
 * the socket, ends what earlier sessions left, and then waits for signals, requests and due times
 * on one thread. Exited children and requests go to the Supervisor, which decides what to start or
 * stop and acts through ProcessChildren; that class also keeps the AgentRecords in step. Each
 * request uses one connection, and both ends share the putU32/putText and readU32/readText
 * encoding, so a change to one side must be made in the other.
 */
#include "tools/pelkos-supervisor/supervisor_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/clock.h"
#include "platform/local_peer.h"
#include "platform/files.h"
#include "tools/pelkos-supervisor/agent_records.h"
#include "tools/pelkos-supervisor/session_watch.h"

extern char** environ;

namespace pelk::supervisor {
namespace {

// Requests are read on the same thread that reaps children and restarts units, so a peer that
// connects and stays silent may hold up that work only for a limited time.
constexpr int kPeerTimeoutSeconds = 5;
// Both limits are checked before the server makes room for what a peer announces. Together they
// bound a request's text to 64 arguments of 64 KiB, which is 4 MiB.
constexpr uint32_t kMaxArgument = 64 * 1024;
constexpr uint32_t kMaxArguments = 64;

// The low byte goes first whatever the machine's own order: 258 is sent as the bytes 2, 1, 0, 0.
// readU32 puts them together the same way.
void putU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}
void putText(std::string& out, const std::string& s) {
  putU32(out, uint32_t(s.size()));
  out += s;
}

bool readU32(int fd, uint32_t& v) {
  uint8_t b[4];
  if (!platform::receive_exactly(fd, b, 4)) return false;
  v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}
// A length above max is refused before the string is sized, so a false length cannot cause a large
// allocation. An empty text has no bytes after its length, so nothing more is awaited for it.
bool readText(int fd, std::string& s, uint32_t max) {
  uint32_t len = 0;
  if (!readU32(fd, len) || len > max) return false;
  s.assign(len, '\0');
  return len == 0 || platform::receive_exactly(fd, s.data(), len);
}
void setTimeouts(int fd) { platform::set_peer_time_limits(fd, kPeerTimeoutSeconds); }

// A path that exactly fills sun_path is refused too: the zeroed address must keep at least one
// zero byte after the copied path to end it.
bool addressOf(const std::string& path, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

// Real children: the unit's program with the supervisor's environment plus the unit's entries,
// standard input on /dev/null, output and errors on the supervisor's own unless the unit puts
// them on the null device (as the agents' units do, so that each agent points its standard error
// at its own log whoever started the supervisor); each noted in the session's records while it
// runs.
class ProcessChildren : public Children {
 public:
  explicit ProcessChildren(AgentRecords& records) : records_(records) {}

  std::optional<pid_t> start(const UnitSpec& spec, std::string& failure) override {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const auto& entry : spec.environment) {
      // The key keeps its equals sign, so the entry "PATH=/x" replaces an inherited "PATH=..." but
      // leaves "PATHS=..." alone. This needs an equals sign in every entry, which parseUnitFile
      // makes sure of. When a unit names a variable twice, the later entry wins.
      std::string key = entry.substr(0, entry.find('=') + 1);
      std::erase_if(env, [&](const std::string& e) { return e.compare(0, key.size(), key) == 0; });
      env.push_back(entry);
    }
    // These arrays only point into spec.exec and env, so neither may change between here and the
    // spawn. Both end in a null pointer, as exec requires.
    std::vector<char*> argv, envp;
    for (const auto& a : spec.exec) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (spec.output_null) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (spec.error_null) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The server blocks SIGCHLD, SIGTERM and SIGINT to read them from a descriptor, and a blocked
    // mask survives exec. With the empty mask, the SIGTERM that stop() sends can reach the child.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child the leader of a new process group, so a Ctrl-C at the terminal the
    // server may run in is not delivered to the agents as well.
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno, so the reason is taken from
    // rc. It does not search PATH: the unit must give the program's path.
    int rc = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
      failure = std::strerror(rc);
      return std::nullopt;
    }
    // A record that cannot be written is only reported. The child already runs, and the caller
    // needs its pid to supervise it.
    if (auto why = records_.note(pid, spec.name)) std::fprintf(stderr, "pelkos-supervisor: %s\n", why->c_str());
    return pid;
  }

  // Blocks until the child is reaped and returns its raw wait status, not an exit code. The server
  // answers no request and restarts no unit meanwhile.
  int stop(pid_t pid) override {
    ::kill(pid, SIGTERM);
    int status = 0;
    // Ten seconds to end after SIGTERM, then SIGKILL: systemd's own stop does the same (90 s).
    for (int i = 0; i < 1000; ++i) {
      pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) return ended(pid, status);
      // An error other than an interruption means there is no such child left to wait for, so its
      // record is dropped and status 0 stands in for the unknown end.
      if (r < 0 && errno != EINTR) return ended(pid, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return ended(pid, status);
  }

 private:
  // Each way out of stop() passes through here, so no record outlives a child that stop() has
  // waited for.
  int ended(pid_t pid, int status) {
    records_.forget(pid);
    return status;
  }
  AgentRecords& records_;
};

}  // namespace

SupervisorPlaces supervisorPlaces(const std::string& runtime_folder) {
  return {platform::join(runtime_folder, "supervisor.sock"), platform::join(runtime_folder, "supervisor.lock")};
}

int serveSupervisor(const std::string& runtime_folder, const std::string& records_folder) {
  SupervisorPlaces places = supervisorPlaces(runtime_folder);
  ::mkdir(runtime_folder.c_str(), 0700);
  auto lock = platform::open_nofollow(places.lock, O_RDWR | O_CREAT, 0600);
  if (!lock) {
    std::fprintf(stderr, "pelkos-supervisor: %s\n", lock.error().text.c_str());
    return 1;
  }
  // The lock is taken before the old socket is unlinked below. In the other order, a second server
  // would remove the socket of the one already running before finding out that it must give way.
  // The descriptor stays in scope until this function returns.
  if (::flock(lock->get(), LOCK_EX | LOCK_NB) != 0) return 0;  // another server runs this session
  sockaddr_un addr;
  if (!addressOf(places.socket, addr)) {
    std::fprintf(stderr, "pelkos-supervisor: the socket path %s is too long\n", places.socket.c_str());
    return 1;
  }
  ::unlink(places.socket.c_str());
  platform::Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener.valid() || ::bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::chmod(places.socket.c_str(), 0600) != 0 || ::listen(listener.get(), 16) != 0) {
    std::fprintf(stderr, "pelkos-supervisor: could not listen on %s: %s\n", places.socket.c_str(),
                 std::strerror(errno));
    return 1;
  }
  // The path alone cannot tell this socket from one that a later server binds at the same place,
  // so its identity is kept for the session watch and the records.
  const std::optional<SocketIdentity> bound = identityOf(places.socket);
  if (!bound) {
    std::fprintf(stderr, "pelkos-supervisor: %s went as soon as it was made\n", places.socket.c_str());
    return 1;
  }
  SessionWatch session(places.socket, *bound, platform::monotonic_nanos);
  AgentRecords records(records_folder, places.socket, *bound);
  if (auto why = records.note(::getpid(), kSupervisorRecord))
    std::fprintf(stderr, "pelkos-supervisor: %s\n", why->c_str());
  // The client's request waits in the backlog meanwhile: no agent starts while one of an ended
  // session still runs, so one set of agents runs per person.
  for (const std::string& line : records.endEndedSessions()) std::fprintf(stderr, "%s\n", line.c_str());
  // The signals are blocked before the signalfd is made and before the first unit can start.
  // Otherwise they would take their default action, and a SIGTERM would end the server without
  // stopping its agents.
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGCHLD);
  sigaddset(&mask, SIGTERM);
  sigaddset(&mask, SIGINT);
  sigprocmask(SIG_BLOCK, &mask, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  platform::Fd signals(::signalfd(-1, &mask, SFD_CLOEXEC));

  ProcessChildren children(records);
  Supervisor supervisor(children, platform::monotonic_nanos);
  // The agents are stopped first, while the socket and the server's own record are still there;
  // the record goes last.
  auto stop = [&] {
    supervisor.stopAll();
    // A later session's supervisor may serve at the same path by now: its socket stays.
    if (session.stillOurs()) ::unlink(places.socket.c_str());
    records.forget(::getpid());
  };
  for (;;) {
    int64_t due = session.nextDue();
    if (auto restart = supervisor.nextDue()) due = std::min(due, *restart);
    const int64_t wait = due - platform::monotonic_nanos();
    // Nanoseconds become whole milliseconds, rounded up past the due time: 1,500,000 ns gives 2
    // ms. Without the added one, a wait of 0.4 ms would become 0 and the loop would spin until the
    // time came.
    const int timeout = wait <= 0 ? 0 : int(wait / 1'000'000) + 1;
    pollfd fds[2] = {{listener.get(), POLLIN, 0}, {signals.get(), POLLIN, 0}};
    int n = ::poll(fds, 2, timeout);
    if (n < 0 && errno != EINTR) break;
    if (n > 0 && fds[1].revents) {
      signalfd_siginfo info{};
      while (::read(signals.get(), &info, sizeof info) == sizeof info) {
        if (info.ssi_signo == SIGTERM || info.ssi_signo == SIGINT) {
          stop();
          return 0;
        }
        // One signal is read per wake. The descriptor is a blocking one, so a second read with
        // nothing pending would hang the loop; a signal still pending makes the next poll return
        // at once.
        break;
      }
      int status = 0;
      pid_t pid;
      // Several children that end close together may raise a single SIGCHLD, so this reaps until
      // none is left. WNOHANG keeps it from waiting for those still running.
      while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
        records.forget(pid);
        supervisor.childExited(pid, status);
      }
    }
    if (n > 0 && (fds[0].revents & POLLIN)) {
      platform::Fd peer(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (peer.valid() && platform::peer_is_us(peer.get())) {
        setTimeouts(peer.get());
        uint32_t count = 0;
        std::vector<std::string> args;
        // The first short read, or a length over its limit, ends the reading. An incomplete
        // request is never run: the connection closes without a reply, and the client reports that
        // it got no answer.
        bool ok = readU32(peer.get(), count) && count <= kMaxArguments;
        for (uint32_t i = 0; ok && i < count; ++i) {
          std::string a;
          ok = readText(peer.get(), a, kMaxArgument);
          args.push_back(std::move(a));
        }
        if (ok) {
          Reply r = supervisor.command(args);
          std::string bytes;
          putU32(bytes, uint32_t(r.status));
          putText(bytes, r.out);
          putText(bytes, r.err);
          platform::send_all(peer.get(), bytes);
        }
      }
    }
    if (session.ended()) {
      std::fprintf(stderr, "pelkos-supervisor: %s is gone, so its session has ended; stopping its agents\n",
                   places.socket.c_str());
      stop();
      return 0;
    }
    // Runs after every wake, timeouts included. childExited only notes the end of a unit; its
    // restart happens here once its time has come.
    supervisor.tick();
  }
  return 1;
}

IoResult<Reply> askSupervisor(const std::string& runtime_folder, const std::vector<std::string>& args) {
  SupervisorPlaces places = supervisorPlaces(runtime_folder);
  sockaddr_un addr;
  if (!addressOf(places.socket, addr)) return Err(IoError::other("the socket path " + places.socket + " is too long"));
  platform::Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return Err(IoError::last("connect " + places.socket));
  // Checked before any argument is sent, so a server of another user learns nothing of the
  // command.
  if (!platform::peer_is_us(fd.get())) return Err(IoError{EPERM, places.socket + " is served by another user"});
  // Stopping a unit may take the server up to ten seconds; the reply is awaited longer than a peer.
  timeval tv{30, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string bytes;
  putU32(bytes, uint32_t(args.size()));
  for (const auto& a : args) putText(bytes, a);
  if (!platform::send_all(fd.get(), bytes)) return Err(IoError::last("send to " + places.socket));
  Reply r;
  uint32_t status = 0;
  if (!readU32(fd.get(), status) || !readText(fd.get(), r.out, 1 << 20) || !readText(fd.get(), r.err, 1 << 20))
    return Err(IoError{ECONNRESET, places.socket + " did not answer"});
  // The status crosses as unsigned bits and gets its sign back here: -1 travels as 0xffffffff and
  // is read as -1 again.
  r.status = int(int32_t(status));
  return r;
}

int runSupervisorClient(const std::string& self, const std::string& runtime_folder,
                        const std::vector<std::string>& args) {
  auto reply = askSupervisor(runtime_folder, args);
  // Only enable may start a server; the other verbs report that none is running. EPERM is left out
  // because another user's server holds that path, and starting one's own would not make it
  // answer.
  if (!reply && !args.empty() && args[0] == "enable" && reply.error().code != EPERM) {
    // The first register starts the server, detached from this command's session.
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setsid();
      // The middle process exits at once, so the waitpid below returns quickly and the server is
      // no child of this command. Not being a session leader, the server also cannot gain a
      // controlling terminal by opening one.
      if (::fork() != 0) ::_exit(0);
      int null = ::open("/dev/null", O_RDWR);
      // Nothing of the command that started it stays open in the server: a caller reading this
      // command's output to its end would otherwise wait for the server to exit.
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>("serve"), nullptr};
      ::execv(self.c_str(), argv);
      ::_exit(127);
    }
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    // The new server needs time to bind its socket, so the same request is tried every 10 ms for
    // up to 10 seconds. When two commands start servers together, the one that misses the lock
    // exits and both commands reach the other.
    const int64_t until = platform::monotonic_nanos() + 10'000'000'000;
    while (!(reply = askSupervisor(runtime_folder, args)) && platform::monotonic_nanos() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!reply) {
    std::fprintf(stderr, "pelkos-supervisor is not running: %s\n", reply.error().text.c_str());
    return 1;
  }
  std::fwrite(reply->out.data(), 1, reply->out.size(), stdout);
  if (!reply->err.empty()) std::fprintf(stderr, "%s\n", reply->err.c_str());
  return reply->status;
}

}  // namespace pelk::supervisor

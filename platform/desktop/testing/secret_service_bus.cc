/*
 * Starts helper processes that end with the test, and builds private D-Bus buses out of them.
 * spawnTied() and endTied() carry every child here; a daemon reports its address through a pipe on
 * its standard output, and the keyring takes its password through one on its standard input.
 * SecretServiceBus starts the bus first and the keyring on it second, and its queries each open a
 * connection of their own and drop it again. runOnBus() reruns this test program with another bus
 * in its environment.
 */
#include "platform/desktop/testing/secret_service_bus.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <vector>

extern char** environ;

namespace pelk::desktop::testing {

pid_t spawnTied(const std::vector<std::string>& argv, const std::vector<std::string>& env, int in_fd, int out_fd) {
  // Both arrays are built before the fork, so the child allocates nothing between fork and exec.
  // They borrow the strings of argv and env, which outlive the call.
  std::vector<char*> a, e;
  for (auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  char** child_env = env.empty() ? environ : e.data();
  // Taken before the fork for the child to compare with. If the parent dies before prctl has run,
  // no death signal will ever come, and the changed parent pid is the only sign of it.
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != parent) ::_exit(127);
  // dup2 clears close-on-exec on the copy, so a pipe end made with O_CLOEXEC reaches the program
  // only as its standard input or output. A failed exec exits with 127 after the pid was already
  // answered, so callers must notice it by other means, such as an empty pipe.
  int null_in = ::open("/dev/null", O_RDONLY), null_out = ::open("/dev/null", O_WRONLY);
  ::dup2(in_fd >= 0 ? in_fd : null_in, STDIN_FILENO);
  ::dup2(out_fd >= 0 ? out_fd : null_out, STDOUT_FILENO);
  ::execve(a[0], a.data(), child_env);
  ::_exit(127);
}

namespace {

pid_t spawn_with(const std::vector<std::string>& argv, const std::vector<std::string>& env, int in_fd, int out_fd) {
  return spawnTied(argv, env, in_fd, out_fd);
}

}  // namespace

void endTied(pid_t& pid) {
  // Zero or a negative pid would make kill() signal a whole group or every process it may reach.
  // This also makes a second call, or one for a child that never started, do nothing.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  // Waits without a limit until the child has exited, and reaps it so that no zombie stays behind.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  pid = -1;
}

namespace {

void end(pid_t& pid) { endTied(pid); }

GDBusConnection* open_bus(const std::string& address) {
  // Both flags are needed: one to authenticate as the client side, the other to register with the
  // bus and get a name there. Answers null on failure; otherwise the caller owns the reference.
  return g_dbus_connection_new_for_address_sync(
      address.c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

// Consumes the floating `args`. Answers null on an error, after 30 seconds, or when the reply is
// not of `reply_type`; otherwise the caller must unref the reply.
GVariant* call(GDBusConnection* bus, const char* name, const char* path, const char* iface, const char* method,
               GVariant* args, const char* reply_type) {
  return g_dbus_connection_call_sync(bus, name, path, iface, method, args, G_VARIANT_TYPE(reply_type),
                                     G_DBUS_CALL_FLAGS_NONE, 30000, nullptr, nullptr);
}

}  // namespace

pid_t startUnlockedKeyring(const std::string& address, const std::string& home, const std::string& run,
                           std::string& why) {
  int in[2];
  if (::pipe2(in, O_CLOEXEC) != 0) {
    why = "no pipe";
    return -1;
  }
  pid_t keyring = spawnTied({"/usr/bin/gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                            {"DBUS_SESSION_BUS_ADDRESS=" + address, "HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                             "XDG_RUNTIME_DIR=" + run, "PATH=/usr/bin:/bin"},
                            in[0], -1);
  ::close(in[0]);
  // The daemon reads up to end of file, so the write end is closed straight after. Its
  // close-on-exec flag keeps the daemon from holding a copy that would put that end off.
  const std::string password = "test keyring password";
  (void)!::write(in[1], password.data(), password.size());
  ::close(in[1]);
  if (keyring < 0) {
    why = "gnome-keyring-daemon did not start";
    return -1;
  }
  // Ready once it owns the service's name and its default collection answers unlocked.
  GDBusConnection* bus = open_bus(address);
  if (!bus) {
    why = "cannot connect to the bus";
    endTied(keyring);
    return -1;
  }
  bool ready = false;
  for (int tries = 0; tries < 1500 && !ready; ++tries) {
    // Asks the bus itself first, since a call to a name without an owner could make a bus with
    // service files start another provider.
    GVariant* owned = call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), "(b)");
    gboolean has = FALSE;
    if (owned) {
      g_variant_get(owned, "(b)", &has);
      g_variant_unref(owned);
    }
    if (has) {
      GVariant* alias = call(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
                             "ReadAlias", g_variant_new("(s)", "default"), "(o)");
      if (alias) {
        const char* path = nullptr;
        g_variant_get(alias, "(&o)", &path);
        // The service answers "/" when no collection has the alias. `path` points into `alias`, so
        // it is compared before the unref.
        ready = std::string(path) != "/";
        g_variant_unref(alias);
      }
    }
    if (!ready) ::usleep(20000);
  }
  g_object_unref(bus);
  if (!ready) {
    why = "the keyring never served a default collection";
    endTied(keyring);
    return -1;
  }
  return keyring;
}

pid_t startSessionBus(const std::vector<std::string>& env, std::string& address, std::string& why) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    why = "no pipe";
    return -1;
  }
  pid_t bus = spawn_with({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}, env, -1, out[1]);
  ::close(out[1]);
  std::string line;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  // An empty line means the daemon exited without printing an address. `address` is written only
  // on success.
  if (bus < 0 || line.empty()) {
    why = "dbus-daemon --session did not start";
    endTied(bus);
    return -1;
  }
  address = line;
  return bus;
}

SecretServiceBus::SecretServiceBus(bool with_keyring) : root_("secret-bus") {
  std::string config = root_.join("bus.conf");
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:dir="
                        << root_.path()
                        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                           "<allow own=\"*\"/></policy></busconfig>\n";
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    why_ = "no pipe";
    return;
  }
  bus_ = spawn_with({"/usr/bin/dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"}, {}, -1, out[1]);
  ::close(out[1]);
  std::string line;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  if (bus_ < 0 || line.empty()) {
    why_ = "dbus-daemon did not start";
    return;
  }
  if (!with_keyring) {
    // address_ is set only once everything asked for is up, since callers take an empty one as
    // failure.
    address_ = line;
    return;
  }

  std::string home = root_.join("home"), run = root_.join("run");
  ::mkdir(home.c_str(), 0700);
  ::mkdir(run.c_str(), 0700);
  keyring_ = startUnlockedKeyring(line, home, run, why_);
  if (keyring_ >= 0) address_ = line;
}

SecretServiceBus::~SecretServiceBus() {
  // The keyring is a client of the bus and ends before it. Over a borrowed bus both pids are still
  // -1, and nothing is ended.
  end(keyring_);
  end(bus_);
}

bool SecretServiceBus::lockDefaultCollection() {
  GDBusConnection* bus = open_bus(address_);
  if (!bus) return false;
  bool locked = false;
  GVariant* alias = call(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
                         "ReadAlias", g_variant_new("(s)", "default"), "(o)");
  if (alias) {
    const char* path = nullptr;
    g_variant_get(alias, "(&o)", &path);
    GVariantBuilder objects;
    g_variant_builder_init(&objects, G_VARIANT_TYPE("ao"));
    g_variant_builder_add(&objects, "o", path);
    GVariant* reply = call(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
                           "Lock", g_variant_new("(ao)", &objects), "(aoo)");
    if (reply) {
      // True means that the service replied to Lock; the contents of the reply are not looked at.
      locked = true;
      g_variant_unref(reply);
    }
    g_variant_unref(alias);
  }
  g_object_unref(bus);
  return locked;
}

int SecretServiceBus::countItems(const std::string& service, const std::string& account, const std::string& access_group) {
  GDBusConnection* bus = open_bus(address_);
  if (!bus) return -1;
  GVariantBuilder attrs;
  g_variant_builder_init(&attrs, G_VARIANT_TYPE("a{ss}"));
  g_variant_builder_add(&attrs, "{ss}", "service", service.c_str());
  g_variant_builder_add(&attrs, "{ss}", "account", account.c_str());
  g_variant_builder_add(&attrs, "{ss}", "access-group", access_group.c_str());
  GVariant* reply = call(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
                         "SearchItems", g_variant_new("(a{ss})", &attrs), "(aoao)");
  // Stays -1 when the search fails, so 0 can mean that nothing matched. The reply lists unlocked
  // and locked items apart: one and two of them give 3.
  int count = -1;
  if (reply) {
    GVariant* unlocked = g_variant_get_child_value(reply, 0);
    GVariant* locked = g_variant_get_child_value(reply, 1);
    count = static_cast<int>(g_variant_n_children(unlocked) + g_variant_n_children(locked));
    g_variant_unref(unlocked);
    g_variant_unref(locked);
    g_variant_unref(reply);
  }
  g_object_unref(bus);
  return count;
}

int runOnBus(const std::string& address, const std::string& test_name) {
  std::vector<std::string> env;
  for (char** v = environ; *v; ++v) {
    std::string one = *v;
    // Drops the inherited address, or the child would have two entries and could read the old one.
    // rfind with position 0 matches only at the start.
    if (one.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0) env.push_back(one);
  }
  env.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
  std::string self(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  if (n <= 0) return -1;
  // readlink adds no terminator and answers the length, so the buffer is cut to it.
  self.resize(static_cast<size_t>(n));
  // The child's output goes where ours does, so its failures show in this test's log.
  pid_t pid = spawn_with({self, "--gtest_also_run_disabled_tests", "--gtest_filter=" + test_name}, env, -1, STDERR_FILENO);
  if (pid < 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child killed by a signal gives 128 plus its number, as shells do: SIGKILL, 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace pelk::desktop::testing

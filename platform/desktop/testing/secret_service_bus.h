// A private session bus for a test, started with dbus-daemon (no service files, so nothing is
// activated on it), optionally with a real keyring daemon serving the Secret Service on it,
// unlocked with a password typed on its standard input. Both processes end with the object.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace pelk::desktop::testing {

// Starts argv (argv[0] a path) with env (this process's when empty), standard input and output on
// the given descriptors (or /dev/null for -1). The child is ended with SIGTERM if this process dies
// first, so a test that crashes leaves nothing running. Answers the pid, -1 when it failed.
pid_t spawnTied(const std::vector<std::string>& argv, const std::vector<std::string>& env, int in_fd, int out_fd);
// SIGTERM, then waits for it; pid becomes -1.
void endTied(pid_t& pid);

// Starts a keyring daemon serving the Secret Service on the session bus at `address`, its files
// under `home` and `run`, unlocked with a password typed on its standard input, as a person's
// desktop has it after logging in; answers once it owns the service's name and its default
// collection answers. Answers its pid (tied as spawnTied's), or -1 with `why` said.
pid_t startUnlockedKeyring(const std::string& address, const std::string& home, const std::string& run,
                           std::string& why);

// Starts a session bus with the desktop's own services (dbus-daemon --session: what it activates,
// the accessibility bus and the SMB client's daemons among them, runs with `env`), as a second
// person's login has one. Answers its pid (tied as spawnTied's) and its address, or -1 with `why`.
pid_t startSessionBus(const std::vector<std::string>& env, std::string& address, std::string& why);

class SecretServiceBus {
 public:
  explicit SecretServiceBus(bool with_keyring);
  // Over a bus that is already running (a child's view of its parent's bus); ends nothing.
  explicit SecretServiceBus(std::string address) : address_(std::move(address)) {}
  ~SecretServiceBus();
  SecretServiceBus(const SecretServiceBus&) = delete;
  SecretServiceBus& operator=(const SecretServiceBus&) = delete;

  // Empty when the bus or the keyring did not come up (why() says what failed).
  const std::string& address() const { return address_; }
  const std::string& why() const { return why_; }

  // Locks the default collection through the service's own Lock call.
  bool lockDefaultCollection();
  // How many items (locked or not) carry these three attributes.
  int countItems(const std::string& service, const std::string& account, const std::string& access_group);

 private:
  pelk::testing::TempDir root_;
  pid_t bus_ = -1;
  pid_t keyring_ = -1;
  std::string address_;
  std::string why_;
};

// Runs one case of this test program (a DISABLED_ one, which runs only this way) in a child
// process whose session bus is `address`: the bus of a process is fixed by its environment before
// it starts, never changed in a running test. Answers the child's exit status (0 when it passed).
int runOnBus(const std::string& address, const std::string& test_name);

}  // namespace pelk::desktop::testing

// RunningService: the built pelkos-smb run as a child, as the login agent or a bench starts it:
// the given arguments and environment only, standard error to a file of the test's. A test waits
// for its lines (in agent mode they go to adapter.log, which the service opens itself) and for its
// exit, and talks to its shares with smbclient.
//
// Thread-safety: one test thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace pelk::smb::adapter::testing {

class RunningService {
 public:
  // `lines_path`: where the service's lines end up (its standard error, or adapter.log in agent
  // mode); standard error goes to `err_path`.
  RunningService(std::vector<std::string> args, std::vector<std::string> env, std::string cwd, std::string err_path,
                 std::string lines_path);
  ~RunningService();
  RunningService(const RunningService&) = delete;
  RunningService& operator=(const RunningService&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The lines written so far (of lines_path, then of err_path when they differ).
  std::vector<std::string> lines() const;
  size_t count(const std::string& needle) const;
  // Whether a line holding needle came within the bound; false as soon as the service exits.
  bool await_line(const std::string& needle, std::chrono::seconds bound = std::chrono::seconds(90));
  // The exit status once it exits within the bound; none when it still runs.
  std::optional<int> await_exit(std::chrono::seconds bound = std::chrono::seconds(60));
  // Everything said, for a failure's message.
  std::string said() const;

 private:
  bool exited();

  std::string err_path_;
  std::string lines_path_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// smbclient's commands against //127.0.0.1/share on port, as user "bench" with password; its
// output (standard error joined) and exit status.
struct SmbclientSaid {
  int status = -1;
  std::string out;
};
SmbclientSaid smbclient(int port, const std::string& share, const std::string& password, const std::string& commands,
                        const std::string& cwd = "/tmp");

}  // namespace pelk::smb::adapter::testing

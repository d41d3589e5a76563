// A kill campaign's driver run as its child: its standard input a pipe the campaign writes
// commands into, its standard output a pipe whose whole lines a reader thread hands to the
// campaign (and copies to a log file), its standard error appended to a file. Killing it reads its
// output to the end first, so every line it said before it died has been handed over when kill()
// returns.
//
// Thread-safety: start, tell and kill from one thread; the line callback runs on the reader
// thread.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pelk::campaign {

class DriverChild {
 public:
  using OnLine = std::function<void(const std::string&)>;

  // The child, or none when it could not be started. argv[0] is the program's path.
  static std::unique_ptr<DriverChild> start(const std::vector<std::string>& argv, const std::string& err_path,
                                            const std::string& out_log, OnLine on_line);
  ~DriverChild();
  DriverChild(const DriverChild&) = delete;
  DriverChild& operator=(const DriverChild&) = delete;

  pid_t pid() const { return pid_; }
  // Writes the command and a line feed to its standard input; false when it is gone.
  bool tell(std::string_view command);
  // SIGKILL, reaping, and the rest of its output read. Nothing the second time.
  void kill();

 private:
  DriverChild(pid_t pid, int in, int out, std::string out_log, OnLine on_line);
  void read_lines(std::string out_log);

  pid_t pid_;
  int in_;
  int out_;
  OnLine on_line_;
  std::thread reader_;
};

}  // namespace pelk::campaign

/*
 * Brings up a notification server in steps that each need the one before: the private bus in the
 * initialiser list, then an X server, then dunst pointed at both. The first failure sets why_ and
 * returns, leaving whatever already started to the destructor. dunstctl() serves callers and also
 * the constructor, which polls it until dunst answers.
 */
#include "platform/desktop/testing/notice_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace pelk::desktop::testing {

NoticeServer::NoticeServer() : root_("notices"), bus_(false) {
  if (bus_.address().empty()) {
    why_ = bus_.why();
    return;
  }
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    why_ = "no pipe";
    return;
  }
  // -displayfd picks a free display and writes its number once the server accepts clients.
  x_ = spawnTied({"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "800x600x24"}, {}, -1, out[1]);
  ::close(out[1]);
  // Ends at the newline or, if Xvfb exits early, at end of file, which comes only because our copy
  // of the write end is closed above. A line of 7 gives display :7.
  std::string number;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(out[0]);
  if (x_ < 0 || number.empty()) {
    why_ = "Xvfb did not start";
    return;
  }
  display_ = ":" + number;
  std::string home = root_.join("home");
  ::mkdir(home.c_str(), 0700);
  ::mkdir((home + "/run").c_str(), 0700);
  dunst_ = spawnTied({"/usr/bin/dunst"},
                     {"DISPLAY=" + display_, "DBUS_SESSION_BUS_ADDRESS=" + bus_.address(), "HOME=" + home,
                      "XDG_RUNTIME_DIR=" + home + "/run", "XDG_CONFIG_HOME=" + home + "/config", "PATH=/usr/bin:/bin"},
                     -1, -1);
  if (dunst_ < 0) {
    why_ = "dunst did not start";
    return;
  }
  // Ready once dunst answers on the bus.
  for (int tries = 0; tries < 1500; ++tries) {
    // Even a count of 0 is a non-empty answer. 1500 tries with 20 ms sleeps wait at least 30
    // seconds.
    if (!dunstctl("count displayed").empty()) return;
    ::usleep(20000);
  }
  why_ = "dunst never answered on the bus";
}

NoticeServer::~NoticeServer() {
  // dunst is a client of the X server, so it goes first.
  endTied(dunst_);
  endTied(x_);
}

std::string NoticeServer::dunstctl(const std::string& arguments) const {
  std::string command = "DBUS_SESSION_BUS_ADDRESS='" + bus_.address() + "' /usr/bin/dunstctl " + arguments + " 2>/dev/null";
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return "";
  std::string out;
  char buf[256];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int status = ::pclose(p);
  // A failed command looks the same as one that printed nothing.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

}  // namespace pelk::desktop::testing

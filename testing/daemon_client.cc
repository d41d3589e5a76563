/*
 * Sends single requests over a Unix socket, and learns that a newly started daemon is up by
 * repeating one until it is answered. daemon_request connects, writes one frame, has read_reply
 * collect frames up to the reply, and closes the descriptor whether or not that worked.
 */
#include "testing/daemon_client.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "daemon/service/serve/listener/socket_address.h"

namespace pelk::testing {

Result<DaemonReply, std::string> read_reply(int fd) {
  DaemonReply answer;
  for (;;) {
    auto frame = wire::read_frame(fd);
    if (!frame) return Err("no reply: " + frame.error().text);
    // The first frame of another kind ends the loop whatever it says, so an ok result means that
    // an answer came, not that the operation succeeded.
    if (frame->kind != wire::kProgress) {
      answer.reply = std::move(*frame);
      return answer;
    }
    answer.progress.push_back(std::move(*frame));
  }
}

Result<DaemonReply, std::string> daemon_request(const std::string& path, uint8_t op, std::span<const uint8_t> body) {
  auto fd = listener::connect_unix(path);
  if (!fd) return Err(fd.error().text);
  auto sent = wire::write_frame(*fd, op, body);
  if (!sent) {
    ::close(*fd);
    return Err("no reply: " + sent.error().text);
  }
  auto answer = read_reply(*fd);
  ::close(*fd);
  return answer;
}

Result<void, std::string> wait_until_serving(pid_t& pid, const std::string& fleet_socket,
                                             std::chrono::steady_clock::duration within,
                                             const std::function<std::string()>& log) {
  const auto until = std::chrono::steady_clock::now() + within;
  while (!daemon_request(fleet_socket, 15).ok()) {
    int status = 0;
    // waitpid gives 0 while the child still runs. A match has reaped it, and pid becomes -1 so
    // that the caller does not signal or wait for a number the system may reuse.
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return Err("pelkos-daemon exited before it served: " + log());
    }
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      pid = -1;
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(within).count();
      return Err("pelkos-daemon did not answer operation 15 within " + std::to_string(seconds) + " s: " + log());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return {};
}

}  // namespace pelk::testing

#include "testing/daemon_client.h"

#include <unistd.h>

#include "daemon/service/serve/listener/socket_address.h"

namespace pelk::testing {

Result<DaemonReply, std::string> read_reply(int fd) {
  DaemonReply answer;
  for (;;) {
    auto frame = wire::read_frame(fd);
    if (!frame) return Err("no reply: " + frame.error().text);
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

}  // namespace pelk::testing

// A real notification server for a test: an X server of its own (Xvfb), a private session bus
// and dunst on both, each ended with the object (or with the test, if it dies first).
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/desktop/testing/secret_service_bus.h"
#include "testing/temp_dir.h"

namespace pelk::desktop::testing {

class NoticeServer {
 public:
  NoticeServer();
  ~NoticeServer();
  NoticeServer(const NoticeServer&) = delete;
  NoticeServer& operator=(const NoticeServer&) = delete;

  // Empty when something did not come up (why() says what).
  const std::string& busAddress() const { return bus_.address(); }
  const std::string& why() const { return why_; }

  // dunstctl with these arguments on this server's bus; its standard output, trimmed.
  std::string dunstctl(const std::string& arguments) const;

 private:
  pelk::testing::TempDir root_;
  SecretServiceBus bus_;
  pid_t x_ = -1;
  pid_t dunst_ = -1;
  std::string display_;
  std::string why_;
};

}  // namespace pelk::desktop::testing

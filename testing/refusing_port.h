// RefusingPort: a TCP port on 127.0.0.1 that refuses every connection for as long as the object
// lives. It keeps the port bound without listening, so that no other program's server can be
// given the port meanwhile and answer a test that counts on nobody being there.
//
// Thread-safety: port() may be read from any thread.
#pragma once

namespace pelk::testing {

class RefusingPort {
 public:
  RefusingPort();  // a port of -1 when no socket could be bound
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = -1;
};

}  // namespace pelk::testing

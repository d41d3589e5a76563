// RequestContext: what one request's handler may reach beyond its own bytes, passed explicitly by
// reference from the frame task through dispatch to the handler. One frame task owns it; it is
// never shared between requests running at the same time.
#pragma once

#include <memory>

namespace pelk::smb {

struct Connection;
struct ServerState;

struct RequestContext {
  std::shared_ptr<Connection> conn;
  std::shared_ptr<ServerState> state;
  // Set by a handler when the connection must end without a reply (a NEGOTIATE once a dialect is
  // set); the frame task copies it into its outcome and the reader stops.
  bool end_connection = false;
  // Set by `committing` (committing.h) just before a backend call that lands a save.
  bool committing = false;
};

}  // namespace pelk::smb

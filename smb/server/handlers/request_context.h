// RequestContext: what one request's handler may reach beyond its own bytes, passed explicitly by
// reference from the frame task through dispatch to the handler. One frame task owns it; it is
// never shared between requests running at the same time.
#pragma once

#include <memory>

#include "smb/server/handlers/committing_record.h"

namespace pelk::smb {

struct Connection;
struct ServerState;

struct RequestContext {
  std::shared_ptr<Connection> conn;
  std::shared_ptr<ServerState> state;
  // Set by a handler when the connection must end without a reply (a NEGOTIATE once a dialect is
  // set); the frame task copies it into its outcome and the reader stops.
  bool end_connection = false;
  // The record of a request that may be answered pending while it runs (a CLOSE or FLUSH chain);
  // null otherwise. `committing` (committing.h) marks it just before a backend call that lands a
  // save.
  std::shared_ptr<Committing> committing;
};

}  // namespace pelk::smb

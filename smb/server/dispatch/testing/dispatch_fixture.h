// DispatchFixture: dispatch run on the handlers' rig (one server state, a connection whose writer
// channel the test reads, without a socket), with a session with one tree made by hand: a user's
// session with a known signing key, its tree on a share that serves nothing and counts the trees
// that end, so tests and the fuzz target reach handlers past the logon.
//
// Thread-safety: one test thread; the rig's one-thread runtime runs each frame to its end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "smb/protocol/auth/secret_key.h"
#include "smb/protocol/messages/negotiate.h"
#include "smb/server/dispatch/dispatch.h"
#include "smb/server/handlers/testing/handler_rig.h"
#include "smb/server/testing/counting_backend.h"

namespace pelk::smb::testing {

class DispatchFixture {
 public:
  DispatchFixture();

  // Settles the dialect as NEGOTIATE would (is_smb3 follows it).
  void set_dialect(Dialect dialect);
  // A named user's session `session_id` with this signing key and tree `tree_id` on the share.
  void add_session(uint64_t session_id, const SecretKey& signing_key, uint32_t tree_id = 1);
  bool has_session(uint64_t session_id) const;

  // A frame's reply in one buffer, as the client reads it off the socket.
  struct Reply {
    std::optional<Bytes> reply;
    bool end_connection = false;
  };
  // Dispatches one frame to its end.
  Reply dispatch(std::span<const uint8_t> frame, std::optional<uint64_t> earlier_async_id = std::nullopt);
  // The messages other tasks sent into the writer channel so far (held-request completions).
  std::vector<Bytes> sent() { return rig.take_sent(); }

  HandlerRig rig;
  std::shared_ptr<Connection> conn;
  std::shared_ptr<CountingBackend> backend;

 private:
  std::shared_ptr<ShareBindings> share_;
};

// The responses of a reply, split at their NextCommand.
std::vector<Bytes> responses_of(std::span<const uint8_t> reply);

}  // namespace pelk::smb::testing

// Operation 47: sealing a served drive's key to another recipient's X25519 public key, so the
// control plane can deliver the stanza. Nothing is written on this Mac.
//
// Thread-safety: the drive's cache lock is held only while its key is copied.
#pragma once

#include <string>
#include <string_view>

#include "daemon/core/sealing/envelope/envelope.h"
#include "daemon/service/fleet/fleet.h"
#include "daemon/service/wire/connection_handler.h"

namespace pelk::service::handover {

// The stanza text ("-> x25519 …" and its body line) that seals key to the recipient in the drive's
// envelope, or the sentence that refuses it.
Result<std::string, std::string> grant_stanza(const envelope::Key& key, const envelope::Envelope& drive_envelope,
                                              std::string_view recipient, const envelope::Key& recipient_public);

// Body: text drive id, text recipient, 32 bytes public key. Answers the stanza as a text.
wire::OpResult grant(Fleet& fleet, const wire::Request& request);

}  // namespace pelk::service::handover

// Operation 47: sealing a served drive's key to another recipient's X25519 public key, so the
// control plane can deliver the stanza. Nothing is written on this Mac: the drive's envelope is
// only read, to learn which drive id its key is sealed as.
//
// Thread-safety: the drive's key is fixed at open; grants of one drive may run side by side, each
// building its own envelope.
#pragma once

#include <string>
#include <string_view>

#include "daemon/core/sealing/envelope/envelope.h"
#include "daemon/service/serve/fleet/fleet.h"
#include "daemon/service/serve/wire/connection_handler.h"

namespace pelk::service::handover {

// The stanza text ("-> x25519 …" and its body line, no trailing white space) that seals key to the
// recipient as the drive the envelope text is sealed for, or the sentence that refuses it. A
// recipient name that is not the name of the public key is refused before anything is sealed.
Result<std::string, std::string> grant_stanza(const envelope::Key& key, std::string_view envelope_text,
                                              std::string_view drive_id, std::string_view recipient,
                                              const envelope::Key& recipient_public);

// Body: text drive id, text recipient, 32 bytes public key. Answers the stanza as a text.
wire::OpResult grant(Fleet& fleet, const wire::Request& request);

}  // namespace pelk::service::handover

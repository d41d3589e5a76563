/*
 * Answers a request to seal a served drive's key to another recipient's public key. grant checks
 * the body, finds the serving drive, reads its envelope from disk and takes the key from the
 * drive's cache. grant_stanza then seals on a copy of the envelope and returns only the new stanza
 * as text, so the file stays as it was.
 */
#include "daemon/service/handover/grant.h"

#include <algorithm>

#include "daemon/core/cache/cache.h"
#include "daemon/core/sealing/envelope/device_secret.h"
#include "daemon/service/log/daemon_log.h"
#include "daemon/service/wire/body.h"
#include "daemon/service/wire/put.h"
#include "platform/files.h"

namespace pelk::service::handover {
namespace {

wire::OpResult sentence(std::string text) { return Err(wire::OpError(wire::Sentence{std::move(text)})); }

}  // namespace

Result<std::string, std::string> grant_stanza(const envelope::Key& key, const envelope::Envelope& drive_envelope,
                                              std::string_view recipient, const envelope::Key& recipient_public) {
  envelope::Envelope sealed = drive_envelope;
  size_t before = sealed.stanzas.size();
  if (auto added = sealed.add_x25519(recipient, recipient_public, key); !added.ok()) return Err(added.error().text);
  // The stanza is taken from the back of the list, which is the new one only if exactly one was
  // added: 2 before must be 3 now.
  if (sealed.stanzas.size() != before + 1) return Err(std::string("sealing produced no stanza"));
  const envelope::Stanza& made = sealed.stanzas.back();
  return "-> " + made.head + "\n" + envelope::hex(made.body) + "\n";
}

wire::OpResult grant(Fleet& fleet, const wire::Request& request) {
  wire::Body body(request.body);
  auto id = body.str();
  if (!id.ok()) return sentence(id.error().text);
  auto recipient = body.str();
  if (!recipient.ok()) return sentence(recipient.error().text);
  // Exactly 32 bytes must remain after the two texts; that is what lets the copy below take the
  // key from the end of the body.
  if (body.left() < 32) return sentence("short body");
  if (body.left() > 32) return sentence("a grant carries one drive, one recipient and one public key");
  envelope::Key recipient_public{};
  std::copy(request.body.end() - 32, request.body.end(), recipient_public.begin());

  Slot* slot = nullptr;
  for (size_t i = 0; i < fleet.size() && !slot; ++i) {
    if (fleet.slot(i)->id() == *id) slot = fleet.slot(i);
  }
  if (!slot) return sentence("this Mac does not serve drive " + std::string(*id) + ", so it cannot seal its key to anyone");
  auto serving = slot->serving();
  if (!serving.ok()) return sentence(serving.error());
  // The reference stays valid because `serving` holds a shared handle on the record until this
  // returns.
  Daemon& drive = **serving;

  auto text = platform::read_file(platform::join(drive.root, envelope::kEnvelopeFile));
  if (!text.ok()) return sentence(drive.label + ": cannot read this drive's key envelope to grant from it: " + text.error().text);
  auto parsed = envelope::Envelope::parse(*text);
  if (!parsed.ok()) return sentence(drive.label + ": cannot read this drive's key envelope to grant from it: " + parsed.error());
  if (!drive.cache) return sentence(drive.label + ": this drive's key is not held here, so it cannot be sealed to anyone");
  envelope::Key key{};
  {
    // The lock covers only the copy, so sealing does not hold up other users of the cache.
    std::lock_guard<std::mutex> lock(drive.cache->mu);
    key = drive.cache->key;
  }
  auto stanza = grant_stanza(key, *parsed, *recipient, recipient_public);
  if (!stanza.ok()) return sentence(drive.label + ": " + stanza.error());
  say("pelkos-daemon: " + drive.label + ": sealed this drive's key to " + std::string(*recipient) +
      " for the control plane to deliver");
  wire::Bytes out;
  wire::put_text(out, *stanza);
  return out;
}

}  // namespace pelk::service::handover

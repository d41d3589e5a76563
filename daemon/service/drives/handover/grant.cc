/*
 * Seals a served drive's key to one more recipient and returns the stanza as text. grant reads the
 * request, finds the drive by id, takes the key from the open drive and the envelope text from its
 * folder, and hands both to grant_stanza. That function first checks the recipient and the drive
 * id, then seals in a fresh envelope held in memory and cuts the stanza out of the rendered text.
 */
#include "daemon/service/drives/handover/grant.h"

#include <algorithm>

#include "daemon/core/sealing/envelope/device_secret.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"

namespace pelk::service::handover {
namespace {

wire::OpResult sentence(std::string text) { return Err(wire::OpError(wire::Sentence{std::move(text)})); }

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

Result<std::string, std::string> grant_stanza(const envelope::Key& key, std::string_view envelope_text,
                                              std::string_view drive_id, std::string_view recipient,
                                              const envelope::Key& recipient_public) {
  // The name is derived again from the key bytes, so a recipient that does not match them is
  // refused.
  const std::string expected = envelope::device_recipient(recipient_public);
  if (recipient != expected) {
    return Err("refusing to seal this drive's key to " + std::string(recipient) + ": the public key it names is " +
               expected + "'s. A copy filed under one Mac's name and sealed to another's key is a substitution");
  }
  auto parsed = envelope::Envelope::parse(envelope_text);
  if (!parsed.ok()) return Err(parsed.error());
  if (parsed->drive != drive_id) {
    return Err("this drive's key is sealed as " + parsed->drive + ", not " + std::string(drive_id) +
               ", so a copy for another Mac would name a drive that Mac cannot find");
  }
  // A new envelope holds only this stanza, so the drive's other recipients stay out of the reply,
  // and adopt on the receiving Mac accepts exactly one.
  envelope::Envelope sealed{std::string(drive_id)};
  if (auto added = sealed.add_x25519(recipient, recipient_public, key); !added.ok()) return Err(added.error().text);
  const std::string text = sealed.render();
  // The first line is the header naming the drive; adopt writes its own, so only what follows is
  // returned.
  const size_t line_end = text.find('\n');
  if (line_end == std::string::npos) return Err(std::string("sealing produced no stanza"));
  std::string stanza = text.substr(line_end + 1);
  while (!stanza.empty() && is_white(stanza.back())) stanza.pop_back();
  if (stanza.empty()) return Err(std::string("sealing produced no stanza"));
  return stanza;
}

wire::OpResult grant(Fleet& fleet, const wire::Request& request) {
  wire::Body body(request.body);
  auto id = body.str();
  if (!id.ok()) return sentence(id.error().text);
  auto recipient = body.str();
  if (!recipient.ok()) return sentence(recipient.error().text);
  if (body.left() < 32) return sentence("short body");
  if (body.left() > 32) return sentence("a grant carries one drive, one recipient and one public key");
  envelope::Key recipient_public{};
  // Exactly 32 bytes are left at this point, so the body's last 32 are the key.
  std::copy(request.body.end() - 32, request.body.end(), recipient_public.begin());

  Slot* slot = nullptr;
  // The loop stops at the first match; no match leaves slot null.
  for (size_t i = 0; i < fleet.size() && !slot; ++i) {
    if (fleet.slot(i)->id() == *id) slot = fleet.slot(i);
  }
  if (!slot) return sentence("this Mac does not serve drive " + std::string(*id) + ", so it cannot seal its key to anyone");
  auto serving = slot->serving();
  if (!serving.ok()) return sentence(serving.error());
  const Daemon& drive = **serving;
  const std::string name = slot->name();

  auto text = platform::read_file(platform::join(drive.root, envelope::kEnvelopeFile));
  if (!text.ok()) return sentence(name + ": cannot read this drive's key envelope to grant from it: " + text.error().text);
  // The key is fixed when the drive opens, so copying it takes no lock.
  const envelope::Key key = drive.key;
  auto stanza = grant_stanza(key, *text, *id, *recipient, recipient_public);
  // grant_stanza is not given the drive's name, so it is put in front of the refusal here.
  if (!stanza.ok()) return sentence(name + ": " + stanza.error());
  say("pelkos-daemon: " + name + ": sealed this drive's key to " + std::string(*recipient) +
      " for the control plane to deliver");
  wire::Bytes out;
  wire::put_text(out, *stanza);
  return out;
}

}  // namespace pelk::service::handover

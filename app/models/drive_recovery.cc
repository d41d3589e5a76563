/*
 * Builds the recovery request from a recovery key and the waiting drives, and reads the reply.
 * handovers matches each drive's stanzas against the name recoveryRecipient gives the key,
 * requestBody lays the results out as bytes, and readOutcome takes the two counts from the answer.
 * Agreements are wiped wherever this code lets go of a copy, except for the body, which passes to
 * the caller.
 */
#include "app/models/drive_recovery.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>

#include "app/account/daemon_hand_down.h"
#include "app/spine/daemon/key_waiting_records.h"

namespace pelk::app::models::DriveRecovery {
namespace {

constexpr const char* kUntouched = "Your files weren't touched.";

void appendKey(const Key32& key, Bytes& out) { out.insert(out.end(), key.begin(), key.end()); }

}  // namespace

// OPENSSL_cleanse is not optimised away as a plain memset before destruction may be. It also
// covers the old elements when a vector of handovers grows, since they are copied and then
// destroyed.
Handover::~Handover() { OPENSSL_cleanse(agreement.data(), agreement.size()); }

std::string Refusal::sentence() const {
  if (std::holds_alternative<NothingWaiting>(value)) {
    return std::string("No drive on this device is waiting for a key. ") + kUntouched;
  }
  if (std::holds_alternative<OpensNoDrive>(value)) {
    return std::string("That key doesn't open the drives on this device. If you made a newer Recovery Kit, use that "
                       "one. ") + kUntouched;
  }
  return std::string("Recovery didn't start. Nothing changed. ") + kUntouched + " Try again in a minute.";
}

std::string recoveryRecipient(const std::string& keyID) {
  std::string name = "recovery-";
  for (char c : keyID) {
    // tolower is undefined for negative values, hence the cast to unsigned char first.
    if (c != '-') name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

Result<std::vector<Handover>, Refusal> handovers(const RecoveryKey& key, const std::vector<Pending>& pending,
                                                 const std::string& deviceRecipient, const Key32& devicePublic) {
  // Answered before the private agreement key is derived, so an empty list touches no secret.
  if (pending.empty()) return Err(Refusal{Refusal::NothingWaiting{}});
  const RecoveryKey::Publics publics = key.publics();
  const SecretKey32 agreementKey = key.agreementKey();
  const std::string recipient = recoveryRecipient(publics.keyID);

  std::vector<Handover> out;
  for (const Pending& drive : pending) {
    const auto stanza = std::find_if(drive.stanzas.begin(), drive.stanzas.end(),
                                     [&](const Pending::Stanza& s) { return s.recipient == recipient; });
    // The first stanza with the name decides: if its sender is unusable the drive is skipped, and
    // a later stanza of the same name is not tried.
    if (stanza == drive.stanzas.end() || stanza->sender.size() != 32) continue;
    std::optional<Key32> agreed = account::x25519Agree(agreementKey.raw(), stanza->sender);
    if (!agreed) continue;
    Handover& h = out.emplace_back();
    h.drive = drive.driveID;
    h.recipient = recipient;
    h.recoveryPublic = publics.x25519;
    h.agreement = *agreed;
    // The handover has its own copy by now; this wipes the one left in the optional.
    OPENSSL_cleanse(agreed->data(), agreed->size());
    h.device = deviceRecipient;
    h.devicePublic = devicePublic;
  }
  if (out.empty()) return Err(Refusal{Refusal::OpensNoDrive{}});
  return out;
}

Bytes requestBody(const std::vector<Handover>& handovers) {
  // Sized first: a buffer that grew would leave copies of the agreements in what it let go.
  size_t size = 0;
  // Two length bytes for each of three strings, and three keys of 32: a drive "d1", a recipient of
  // 15 characters and a device of 20 make 6 + 37 + 96 = 139.
  for (const Handover& h : handovers) size += 3 * 2 + h.drive.size() + h.recipient.size() + h.device.size() + 3 * 32;
  Bytes body;
  body.reserve(size);
  for (const Handover& h : handovers) {
    appendWireString(h.drive, body);
    appendWireString(h.recipient, body);
    appendKey(h.recoveryPublic, body);
    appendKey(h.agreement, body);
    appendWireString(h.device, body);
    appendKey(h.devicePublic, body);
  }
  return body;
}

std::optional<Outcome> readOutcome(BodyView reply) {
  // Exactly 8 bytes is what lets both reads below be dereferenced unchecked.
  if (reply.size() != 8) return std::nullopt;
  size_t at = 0;
  const uint32_t opened = *readU32(reply, at);
  return Outcome{opened, *readU32(reply, at)};
}

}  // namespace pelk::app::models::DriveRecovery

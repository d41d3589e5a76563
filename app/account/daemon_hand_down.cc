/*
 * Sends the device session to the daemon in one request, and drive-key agreements in an exchange
 * of two. The second flow asks which drives wait, matches their stanzas against this device's
 * recipient name, makes an agreement for each match, and sends one body covering all the drives.
 * The daemon's two counts and the locally gathered folder names then form the result. A failure at
 * any step ends the flow with an error and no partial result.
 */
#include "app/account/daemon_hand_down.h"

#include <openssl/crypto.h>

#include "app/account/recipient_id.h"
#include "app/spine/daemon/key_waiting_records.h"

namespace pelk::app::account {
namespace {

// The agreements of a handover are secrets: every copy is wiped once it has been sent.
void wipe(std::vector<DaemonDriveKeys::Entry>& entries, Bytes& body) {
  for (DaemonDriveKeys::Entry& e : entries) OPENSSL_cleanse(e.agreement.data(), e.agreement.size());
  if (!body.empty()) OPENSSL_cleanse(body.data(), body.size());
}

}  // namespace

DeviceIdentityError daemonRefused(const DaemonError& error) {
  return {DeviceIdentityError::DaemonRefused{error.kind == DaemonError::daemonError ? error.text
                                                                                     : error.description()}};
}

Bytes sessionHandoverBody(std::string_view organisationID, std::string_view token) {
  Bytes body;
  appendWireString(organisationID, body);
  appendWireString(token, body);
  return body;
}

namespace DeviceSession {

Result<void, DeviceIdentityError> handDown(std::string_view token, std::string_view organisationID,
                                           const DaemonRequesting& client) {
  Bytes body = sessionHandoverBody(organisationID, token);
  auto reply = client.request(DaemonOp::signIn, body);
  // Wiped before the reply is examined, so the refusal return below cannot skip it.
  OPENSSL_cleanse(body.data(), body.size());
  if (!reply.ok()) return Err(daemonRefused(reply.error()));
  return {};
}

}  // namespace DeviceSession

namespace DaemonDriveKeys {

Bytes handoverBody(const std::vector<Entry>& entries) {
  Bytes body;
  for (const Entry& e : entries) {
    appendWireString(e.driveID, body);
    appendWireString(e.recipient, body);
    // The two keys go raw, without length prefixes. With a 26-character drive id and a
    // 20-character recipient, an entry takes 2 + 26 + 2 + 20 + 32 + 32 = 114 bytes.
    body.insert(body.end(), e.publicKey.begin(), e.publicKey.end());
    body.insert(body.end(), e.agreement.begin(), e.agreement.end());
  }
  return body;
}

pelk::Result<Result, DeviceIdentityError> handDown(const DaemonRequesting& client, const DeviceIdentity& identity) {
  // An empty body asks for the list; the same operation with entries in its body is the handover.
  auto listed = client.request(DaemonOp::driveKeys, {});
  if (!listed.ok()) return Err(daemonRefused(listed.error()));
  auto waiting = decodeDrivesWaitingOnKey(*listed);
  if (!waiting) return Err(DeviceIdentityError{{DeviceIdentityError::MalformedReply{
      "the list of drives waiting on this device's key"}}});
  // Returning here leaves the keychain untouched and sends no second request.
  if (waiting->empty()) return Result{};

  // Makes the sealing key if it is missing. This has to come before the loop, because agreement()
  // never makes one.
  auto publicKey = identity.sealingPublicKey();
  if (!publicKey.ok()) return std::move(publicKey).failure();
  const std::string recipient = recipientID(*publicKey);

  Result result;
  std::vector<Entry> entries;
  for (const DriveWaitingOnKey& w : *waiting) {
    Entry entry{w.driveID, recipient, *publicKey, {}};
    const KeyStanza* mine = nullptr;
    // The first stanza with this device's name wins; later duplicates are not looked at.
    for (const KeyStanza& s : w.stanzas) {
      if (s.recipient == recipient) {
        mine = &s;
        break;
      }
    }
    if (mine) {
      auto agreed = identity.agreement(mine->sender);
      if (!agreed.ok()) {
        // One failed agreement abandons the handover for every drive. No body exists yet, so an
        // empty one is passed to wipe.
        Bytes none;
        wipe(entries, none);
        return std::move(agreed).failure();
      }
      entry.agreement = *agreed;
      OPENSSL_cleanse(agreed->data(), agreed->size());
    } else {
      // A drive without a matching stanza is still sent, with its agreement left as initialised.
      // Its folder is reported only if the handover succeeds.
      result.enrolled.push_back(w.folder);
    }
    entries.push_back(std::move(entry));
  }
  Bytes body = handoverBody(entries);
  auto answered = client.request(DaemonOp::driveKeys, body);
  wipe(entries, body);
  if (!answered.ok()) return Err(daemonRefused(answered.error()));
  size_t at = 0;
  // Each read advances at by four bytes. The reply 0,0,0,1,0,0,0,2,9,9,9,9 gives 1 mounted and 2
  // waiting, with the tail ignored; a 7-byte reply fails on the second read.
  const auto mounted = readU32(*answered, at);
  const auto still = readU32(*answered, at);
  if (!mounted || !still) {
    return Err(DeviceIdentityError{{DeviceIdentityError::MalformedReply{
        "the answer to this device's drive-key handover"}}});
  }
  result.mounted = *mounted;
  result.stillWaiting = *still;
  return result;
}

}  // namespace DaemonDriveKeys

}  // namespace pelk::app::account

/*
 * Runs one recovery as a straight line of steps that stops at the first refusal: parse the key,
 * ask which drives wait, prepare a handover for this device's public key, send them, read the
 * outcome. The two recoveryRefusal overloads turn daemon and keychain failures into the refusal
 * type that the later steps return.
 */
#include "app/models/recover_drives.h"

#include <openssl/crypto.h>

#include "app/account/daemon_hand_down.h"
#include "app/account/recipient_id.h"
#include "app/spine/daemon/key_waiting_records.h"

namespace pelk::app::models {

DriveRecovery::Refusal recoveryRefusal(const DaemonError& error) {
  using R = DriveRecovery::Refusal;
  // Only this kind carries the daemon's own text; other failures are described through
  // description().
  if (error.kind != DaemonError::daemonError) return R{R::Failed{error.description()}};
  // The code may stand anywhere in the text, so the wording around it does not matter.
  if (error.text.find("E134") != std::string::npos) return R{R::OpensNoDrive{}};
  return R{R::Failed{error.text}};
}

DriveRecovery::Refusal recoveryRefusal(const account::DeviceIdentityError& error) {
  return {DriveRecovery::Refusal::Failed{error.description()}};
}

namespace DaemonDriveKeys {

Result<DriveRecovery::Outcome, RecoveryError> recover(std::string_view typed, const DaemonRequesting& daemon,
                                                      const account::DeviceIdentity& identity) {
  using R = DriveRecovery::Refusal;
  // A key that does not parse ends here, before any request is made.
  auto key = RecoveryKey::parse(typed);
  if (!key.ok()) return Err(RecoveryError{std::move(key).error()});

  auto listed = daemon.request(DaemonOp::driveKeys, {});
  if (!listed.ok()) return Err(RecoveryError{recoveryRefusal(listed.error())});
  auto waiting = decodeDrivesWaitingOnKey(*listed);
  if (!waiting) return Err(RecoveryError{R{R::Failed{"the list of drives waiting on a key did not read"}}});
  std::vector<DriveRecovery::Pending> pending;
  for (const DriveWaitingOnKey& w : *waiting) {
    DriveRecovery::Pending& p = pending.emplace_back();
    p.driveID = w.driveID;
    p.folder = w.folder;
    for (const KeyStanza& s : w.stanzas) {
      // The sender is copied into a byte vector of its own, the form Pending holds it in.
      p.stanzas.push_back({s.recipient, std::vector<uint8_t>(s.sender.begin(), s.sender.end())});
    }
  }

  // Nothing waiting needs no key of this device's: the keychain is not asked.
  if (pending.empty()) return Err(RecoveryError{R{R::NothingWaiting{}}});
  auto devicePublic = identity.sealingPublicKey();
  if (!devicePublic.ok()) return Err(RecoveryError{recoveryRefusal(devicePublic.error())});

  auto handovers = DriveRecovery::handovers(*key, pending, account::recipientID(*devicePublic), *devicePublic);
  if (!handovers.ok()) return Err(RecoveryError{std::move(handovers).error()});
  Bytes body = DriveRecovery::requestBody(*handovers);
  auto answered = daemon.request(DaemonOp::recover, body);
  // Wiped before the answer is looked at, so a refused request leaves no body behind either.
  OPENSSL_cleanse(body.data(), body.size());
  if (!answered.ok()) return Err(RecoveryError{recoveryRefusal(answered.error())});
  auto outcome = DriveRecovery::readOutcome(*answered);
  if (!outcome) return Err(RecoveryError{R{R::Failed{"the answer to the recovery did not read"}}});
  return *outcome;
}

}  // namespace DaemonDriveKeys

}  // namespace pelk::app::models

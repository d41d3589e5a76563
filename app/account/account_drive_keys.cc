/*
 * Shares an organization's drives with the Macs whose keys are pinned in the vault, and answers
 * with one grant summary per device. A pass loads the pins, lists the drives, lists the devices,
 * and then serves one Mac at a time; each step starts from the callback of the one before. What
 * the steps share sits in a SharePass kept alive by those callbacks. Granting runs on the drive
 * thread, while granted_ and the answer are touched on the GUI thread only. An answer of nullopt
 * means the pins or a list could not be read.
 */
#include "app/account/account_model.h"

#include <nlohmann/json.hpp>

#include "app/account/account_rules.h"
#include "app/account/drive_grants.h"
#include "app/account/failing_read.h"

namespace pelk::app::account {

// One run of shareDriveKeys over its targets, one at a time.
struct SharePass {
  // A copy, so a later change of the model's state does not alter the ids, gateway or token the
  // pass works with.
  SignedIn record;
  std::vector<std::string> driveIDs;
  std::map<std::string, std::string> names;
  // shareWith walks this by index, so it is filled before the first call and left alone after.
  std::vector<DriveGrants::Recipient> targets;
  // A Mac skipped because it has nothing left to be offered gets no entry.
  AccountModel::Grants answer;
  std::function<void(std::optional<AccountModel::Grants>)> done;
};

namespace {

// The failed list requests of a pass, logged as "could not list <what>: …".
bool listed(const desktop::AppLogger& log, const std::string& what, const GatewayCallResult& r) {
  // A call can fail without any reply, or get a reply with a status other than 200; a 204 counts
  // as a failure here too.
  if (!r.ok()) {
    log.error("could not list " + what + ": %{public}s", describe(r.error()));
    return false;
  }
  if (r->status != 200) {
    log.error("could not list " + what + ": status %ld", static_cast<int64_t>(r->status));
    return false;
  }
  return true;
}

void undecoded(const desktop::AppLogger& log, const std::string& what, const GatewayCallResult& r) {
  log.error(what + " reply did not decode (%ld bytes)", static_cast<int64_t>(r->body.size()));
}

}  // namespace

void AccountModel::shareDriveKeys(const SignedIn& record, std::function<void(std::optional<Grants>)> done) {
  auto pins = PinnedMacs::load(pieces_.vault);
  if (!pins.ok()) {
    readFailed(log_, pinsUnreadable_, pins.error(),
               "could not read the Macs approved here, so no drives were shared this pass; trying again next pass: "
               "%{public}s");
    return done(std::nullopt);
  }
  readWorked(log_, pinsUnreadable_, "the Macs approved here can be read again; sharing drives with them resumes");
  // An empty map says there was nobody to share with, which callers can tell from the nullopt of a
  // failed read.
  if (pins->empty()) return done(Grants{});
  auto pass = std::make_shared<SharePass>(SharePass{record, {}, {}, {}, {}, std::move(done)});
  AccountSend send = sender(record.gateway, record.token);
  // The pins are copied into the callback because the local result is gone by the time the reply
  // comes.
  send(DriveGrants::orgDrivesCall(record.orgID), [this, pass, pins = *pins, send](GatewayCallResult r) {
    if (!listed(log_, "org drives", r)) return pass->done(std::nullopt);
    auto drives = DriveGrants::readOrgDrives(r->body);
    if (!drives) {
      undecoded(log_, "org drives", r);
      return pass->done(std::nullopt);
    }
    for (const auto& d : *drives) {
      pass->driveIDs.push_back(d.id);
      pass->names[d.id] = d.name;
    }
    // With no drives there is nothing to grant, so every pinned Mac gets an empty grant and the
    // device list is not asked for.
    if (pass->driveIDs.empty()) {
      for (const auto& [device, key] : pins) pass->answer[device] = AccountGrant{};
      return pass->done(std::move(pass->answer));
    }
    send(ControlPlane::Call{"GET", "/v1/devices", {}}, [this, pass, pins](GatewayCallResult d) {
      if (!listed(log_, "devices", d)) return pass->done(std::nullopt);
      // With exceptions turned off, bad JSON comes back as a discarded value, which is not an
      // object and so ends in the undecoded branch.
      const nlohmann::json body = nlohmann::json::parse(d->body, nullptr, false);
      if (!body.is_object() || !body.contains("devices") || !body["devices"].is_array()) {
        undecoded(log_, "devices", d);
        return pass->done(std::nullopt);
      }
      DriveGrants::Chosen chosen = DriveGrants::recipients(body["devices"], pass->record.orgID, pass->record.deviceID, pins);
      for (const auto& device : chosen.keyChanged) {
        log_.error("Mac %{public}s reports a different key than the one verified here; not sharing drives with it", device);
        // The true in the last field sets this entry apart from the plain empty grant given when
        // there are no drives.
        pass->answer[device] = AccountGrant{0, 0, {}, true};
      }
      pass->targets = std::move(chosen.recipients);
      shareWith(pass, 0);
    });
  });
}

// Serves the target at index `at`, then calls itself with the next index once that Mac's result is
// in; past the last target it hands over the answer.
void AccountModel::shareWith(std::shared_ptr<SharePass> pass, size_t at) {
  // The bound is tested first, so targets[at] is not read past the end. With three targets where
  // only the first has nothing left to be offered, a call with 0 moves on to 1.
  while (at < pass->targets.size() &&
         AccountRules::drivesToOffer(pass->driveIDs, pass->targets[at].deviceID, granted_).empty()) {
    ++at;
  }
  if (at == pass->targets.size()) return pass->done(std::move(pass->answer));
  // Target and offer are copied here on the GUI thread, so the drive thread never reads granted_.
  const DriveGrants::Recipient to = pass->targets[at];
  const std::vector<std::string> offer = AccountRules::drivesToOffer(pass->driveIDs, to.deviceID, granted_);
  AccountSend send = driveWorkSender(pass->record.gateway, pass->record.token);
  const DaemonRequesting* daemon = pieces_.daemon;
  onDriveThread([this, pass, at, to, offer, send, daemon] {
    DriveGrants::grant(to, offer, DriveGrants::daemonCall(daemon, DaemonOp::grant), send,
                       [this, pass, at, to, offer](std::vector<DriveGrants::GrantFailure> failures) {
                         // Back to the GUI thread before granted_, the log and the answer are
                         // touched.
                         onGui([this, pass, at, to, offer, failures = std::move(failures)] {
                           AccountRules::GrantTally tally = AccountRules::tallyGrant(offer, failures, pass->names);
                           // These entries are what drivesToOffer is given for the next target and
                           // the next pass.
                           for (const auto& id : tally.recorded) granted_.insert(AccountRules::grantedEntry(id, to.deviceID));
                           for (const auto& id : tally.stayIDs) {
                             log_.log(
                                 "drive %{public}s stays on the device that made it (storage layout 1 has no change "
                                 "feed); not shared with device %{public}s",
                                 id, to.deviceID);
                           }
                           for (const auto& f : tally.realFailures) {
                             log_.error("could not share drive %{public}s with Mac %{public}s: %{public}s", f.driveID,
                                        to.deviceID, f.reason);
                           }
                           pass->answer[to.deviceID] = std::move(tally.grant);
                           // Called only after this Mac is tallied, which keeps the grants one at
                           // a time.
                           shareWith(pass, at + 1);
                         });
                       });
  });
}

void AccountModel::offerRestart(const std::vector<std::string>& names) {
  const AccountRules::RestartOffer offer = AccountRules::restartOffer(names);
  if (hooks_.restartAgent) return hooks_.restartAgent(offer.title, offer.lead, offer.footer);
  log_.error("no way to restart for %{public}s; it appears at the next restart", AccountRules::commaJoined(names));
}

}  // namespace pelk::app::account

/*
 * Reads the list of devices waiting for approval and carries out approving or declining one of
 * them. Each request takes a copy of generation_ when it starts, and a reply that finds another
 * value there is kept out of the list and the result rows. answerSerial_ does the same job between
 * requests: it tells a list read whether an approval was answered while it was under way. approve
 * and decline hand their work to runAnswer, and the reply comes back through approved or declined.
 * Those end either in recordResult, which writes the device's row, or in a sentence passed to
 * done.
 */
#include "app/account/account_model.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "app/account/account_view_texts.h"
#include "app/account/approval_sentences.h"

namespace pelk::app::account {

namespace {

using Kind = Approvals::Approved::Kind;

// Compared with note_ as well as shown, so a later good read can clear this sentence and leave
// another note alone.
constexpr std::string_view kListUnreadable =
    "The devices waiting for approval could not be loaded. Check this device's connection.";

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

void AccountModel::refreshPending(bool quiet) {
  const SignedIn* record = state_.session();
  if (!record) {
    // Signals just when there was a list to drop, so repeated calls while signed out stay silent.
    if (pending_) {
      pending_.reset();
      emit pendingChanged();
    }
    return;
  }
  // Both counters are passed by value as they stand before the request goes out; the reply
  // compares them with the members as they are by then.
  readPendingDevices(*record, generation_, answerSerial_, quiet);
}

void AccountModel::readPendingDevices(const SignedIn& record, uint64_t generation, int64_t serial, bool quiet) {
  sender(record.gateway, record.token)(
      Approvals::pendingDevicesCall(record.orgID), [this, generation, serial, quiet](GatewayCallResult r) {
        // Comes before the other branches so that a late reply can't change the note or the list
        // of a later session.
        if (generation != generation_) {
          log_.log("a waiting list read before this device left its session arrived after; dropped");
        } else if (auto list = r.ok() && r->status == 200 ? Approvals::readPendingDevices(r->body) : std::nullopt) {
          if (note_ == kListUnreadable) setNote("");
          Approvals::logUnshown(*list);
          // True when the serial hasn't moved. If the read began at 3 and an approval was answered
          // meanwhile, the member is now 4 and the list counts as older than that answer.
          applyPending(std::move(list->shown), serial == answerSerial_);
        } else if (quiet) {
          log_.error("the Macs waiting for approval could not be loaded; the list shown is from the last good check");
        } else if (r.ok() && r->status == 401) {
          log_.error("the Macs waiting for approval could not be loaded: this device's session was refused");
        } else {
          // Reached by a read that isn't quiet, also when a 200 came with a body that couldn't be
          // read. pending_ keeps its last good list in each failing branch.
          setNote(std::string(kListUnreadable));
        }
        // Runs whichever branch was taken, a dropped reply included, so a caller counting finished
        // reads isn't left waiting.
        if (hooks_.readFinished) {
          hooks_.readFinished(quiet ? AccountHooks::Read::quietWaitingList : AccountHooks::Read::waitingList);
        }
      });
}

void AccountModel::applyPending(std::vector<Approvals::Pending> list, bool noAnswerDuringRead) {
  if (!noAnswerDuringRead) {
    // The list predates an approval answered meanwhile: the devices answered stay out of it.
    std::erase_if(list, [this](const Approvals::Pending& p) { return results_.contains(p.id); });
  }
  // Ids before and after, compared further down to see whether the set changed. With no earlier
  // list, before is empty, so a first list that is also empty counts as no change.
  std::set<std::string> listed;
  for (const auto& p : list) listed.insert(p.id);
  std::set<std::string> before;
  if (pending_) {
    for (const auto& p : *pending_) before.insert(p.id);
  }
  // Has to run while pending_ still holds the old list, since the devices that left are found by
  // comparing the two.
  if (pending_ && hooks_.forgetPending) {
    for (const auto& p : *pending_) {
      if (!listed.contains(p.id)) hooks_.forgetPending(p.id);
    }
  }
  pending_ = list;
  emit pendingChanged();
  // A device that has just enrolled, or has just left the wait, is in the person's device list as
  // well: that list is read again now, so the page never shows one list of the new answer's and
  // one from before it.
  if (listed != before && state_.session() && hooks_.refreshDevices) hooks_.refreshDevices();
  // Which side gives way depends on the read: a list overtaken by an answer lost its answered
  // devices above, while an undisturbed list removes rows from results_ here.
  if (noAnswerDuringRead) {
    // A device waiting again has no result.
    if (std::erase_if(results_, [&](const auto& entry) { return listed.contains(entry.first); }) > 0) {
      emit resultsChanged();
    }
  }
  const SignedIn* record = state_.session();
  if (!record) return;
  for (const auto& p : list) {
    // insert reports false for an id already announced. Ids aren't taken out here when a device
    // leaves the list, so one that comes back isn't announced again.
    if (!announced_.insert(p.id).second) continue;
    if (hooks_.notifyPending) hooks_.notifyPending(p, isOwnDevice(p), record->orgName);
  }
}

bool AccountModel::isOwnDevice(const Approvals::Pending& device) const {
  const SignedIn* record = state_.session();
  return record && sameIgnoringCase(device.email, record->email);
}

void AccountModel::approve(const Approvals::Pending& device, std::string_view typedCode) {
  const SignedIn* signedIn = state_.session();
  if (!signedIn) return;
  // Checked before runAnswer, so a wrong code sets a note without starting an action, writing a
  // pin or sending anything.
  if (!Approvals::codeMatches(device, typedCode)) {
    setNote(wrongCodeSentence(device.name));
    return;
  }
  // A copy, because signedIn points into state_, which a sign-out can change before the reply
  // arrives. The typed code is copied below for a like reason: its view may not outlive this call.
  const SignedIn record = *signedIn;
  const uint64_t generation = generation_;
  runAnswer("add " + device.name, [this, device, typed = std::string(typedCode), record, generation](
                                      const std::string& offline, std::function<void(ActionAnswer)> answer) {
    Approvals::approve(device, typed, record.orgID, pieces_.vault, taskSender(record.gateway, record.token, offline),
                       [this, device, record, generation, answer](Approvals::Approved a) {
                         approved(device, record, generation, a, answer);
                       });
  });
}

// Each path calls done once, and the action stays open until then. An empty string means there is
// no sentence for the note, because the row tells the outcome or the session has changed.
void AccountModel::approved(const Approvals::Pending& device, const SignedIn& record, uint64_t generation,
                            const Approvals::Approved& a, std::function<void(ActionAnswer)> done) {
  const std::string& name = device.name;
  switch (a.kind) {
    case Kind::wrongCode:  // checked before the action started; the answer it would give
      return done(wrongCodeSentence(name));
    case Kind::pinsUnreadable:
      log_.error(
          "not approving Mac %{public}s: the Macs approved here could not be read, so nothing was written or sent: "
          "%{public}s",
          device.id, a.why);
      return done(name +
                  " wasn't added, and nothing was sent. This device couldn't open its list of approved devices just "
                  "now. The devices you already approved weren't touched. Try again in a moment.");
    case Kind::pinsUnsaved:
      log_.error("not approving Mac %{public}s: the Macs approved here could not be saved, so nothing was sent: %{public}s",
                 device.id, a.why);
      return done(name +
                  " wasn't added, and nothing was sent. PELK couldn't save this device's list of approved devices. "
                  "Try again in a moment. If it keeps happening, restart this device and try again.");
    case Kind::notSent:
      // error must be set for this kind; it is dereferenced unchecked.
      return done(Err(*a.error));
    case Kind::notAdded:
      log_.error("approving Mac %{public}s was refused: HTTP %ld", device.id, a.status);
      return done(name + " wasn't added. Nothing on either device was touched. Check the code on " + name +
                  " and try again.");
    case Kind::declinedFirst: {
      // A list read already under way may still name this device. Raising the serial makes
      // applyPending treat that list as old and leave out devices that have a result.
      ++answerSerial_;
      log_.log("approving device %{public}s in %{private}s was refused: it was already declined there", device.id,
               record.orgName);
      const std::string sentence = isOwnDevice(device)
                                       ? declinedOwnDeviceLine(name, a.decliner, record.orgName)
                                       : declinedBeforeApprovalLine(name, a.decliner, record.orgName);
      recordResult(device, sentence, name + " was declined", generation);
      return done(std::string());
    }
    case Kind::added:
      break;
  }
  // The session that approved is gone, so no row is written and sharing isn't started.
  if (generation != generation_) return done(std::string());
  ++answerSerial_;
  // This interim row also keeps the device out of a list read begun earlier, since applyPending
  // looks in results_ when the serial has moved. The callback below replaces it with the final
  // sentence.
  results_[device.id] = name + " is added. Sharing your drives with it…";
  emit resultsChanged();
  // Worked out now because isOwnDevice looks at the current session, which may have ended when
  // sharing finishes.
  const bool own = isOwnDevice(device);
  shareDriveKeys(record, [this, device, record, generation, own, done](std::optional<Grants> grants) {
    const std::string& name = device.name;
    std::string sentence;
    std::string title = name + " is added";
    // No value means the lists to share from didn't load. That differs from the next case, where
    // they loaded but say nothing about this device.
    if (!grants) {
      log_.log("approved device %{public}s in %{private}s: drives not shared yet, the lists to share from did not load",
               device.id, record.orgName);
      sentence = name +
                 " is added. Its drives aren't on it yet, and your files weren't touched. This device tries again in a "
                 "minute.";
    } else if (auto it = grants->find(device.id); it == grants->end()) {
      log_.error("approved device %{public}s in %{private}s: could not tell what was shared with it", device.id,
                 record.orgName);
      sentence = name + " is added, but this device couldn't tell which drives are on it. Your files weren't touched.";
    } else if (it->second.keyChanged) {
      log_.error(
          "approved device %{public}s in %{private}s: no drives shared, PELK lists it under a different key from the "
          "one its code proved",
          device.id, record.orgName);
      sentence = name +
                 " is added, but no drives were shared with it: PELK lists it with a different key from the one its "
                 "code proved. If you didn't expect that, remove it under Your devices.";
      // The one outcome here that changes the title, so the notification doesn't announce a plain
      // success.
      title = "No drives were shared with " + name;
    } else {
      const AccountGrant& g = it->second;
      log_.log("approved device %{public}s in %{private}s: %{public}ld shared, %{public}ld failed", device.id,
               record.orgName, g.shared, g.failed);
      // For another person's device with 1 shared and 0 failed, this gives "Desk is added, and 1
      // drive is ready on it."
      sentence = grantOutcomeLine(name, own, g.shared, g.failed, g.stays);
    }
    // The generation is checked again in there, as a sign-out can happen while the keys are being
    // shared.
    recordResult(device, sentence, title, generation);
    done(std::string());
  });
}

// Follows the same path as approve, with copies taken for the late reply, but needs no code and
// doesn't use the vault.
void AccountModel::decline(const Approvals::Pending& device) {
  const SignedIn* signedIn = state_.session();
  if (!signedIn) return;
  const SignedIn record = *signedIn;
  const uint64_t generation = generation_;
  runAnswer("decline " + device.name, [this, device, record, generation](const std::string& offline,
                                                                         std::function<void(ActionAnswer)> answer) {
    Approvals::decline(device, record.orgID, taskSender(record.gateway, record.token, offline),
                       [this, device, record, generation, answer](Approvals::Declined d) {
                         declined(device, record, generation, d, answer);
                       });
  });
}

// An existing approval or a completed decline gets a row and a notification. An unsent or refused
// decline leaves results_ as it was and answers through done instead.
void AccountModel::declined(const Approvals::Pending& device, const SignedIn& record, uint64_t generation,
                            const Approvals::Declined& d, std::function<void(ActionAnswer)> done) {
  const std::string& name = device.name;
  switch (d.kind) {
    case Approvals::Declined::Kind::notSent:
      return done(Err(*d.error));
    case Approvals::Declined::Kind::alreadyApproved:
      log_.log("declining device %{public}s in %{private}s was refused: it was already approved there", device.id,
               record.orgName);
      recordResult(device, alreadyAddedLine(name, d.approver), name + " was already added", generation);
      return done(std::string());
    case Approvals::Declined::Kind::declined:
      log_.log("declined device %{public}s in %{private}s", device.id, record.orgName);
      recordResult(device, name + " was declined. It stays signed out of " + record.orgName + ".",
                   name + " was declined", generation);
      return done(std::string());
    case Approvals::Declined::Kind::notDeclined:
      log_.error("declining device %{public}s was refused: HTTP %ld", device.id, d.status);
      return done(name + " wasn't declined, and nothing was touched. Try again in a moment.");
  }
}

// Overwrites any earlier row for the device, so it holds one sentence at a time.
void AccountModel::recordResult(const Approvals::Pending& device, const std::string& sentence, const std::string& title,
                                uint64_t generation) {
  if (generation != generation_) {
    log_.log("a result for device %{public}s arrived after this device left that session; dropped", device.id);
    return;
  }
  results_[device.id] = sentence;
  emit resultsChanged();
  // The hook takes the title first, the reverse of this method's own order. Both are strings, so a
  // swap would still compile.
  if (hooks_.notifyResult) hooks_.notifyResult(title, sentence);
}

}  // namespace pelk::app::account

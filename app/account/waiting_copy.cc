/*
 * Chooses what a device waiting for approval tells its person, from the device's standing in each
 * organisation. wayOf sorts one organisation into a way of being approved; make picks one way for
 * all that still wait, names the organisations that share it, and fills in the sentences. Three of
 * the ways are dead ends, for which the code and its instructions are taken away again. The last
 * functions stand apart: one words a headline for a person joining a single organisation, and two
 * read a JSON device list for the names of the person's other approved devices.
 */
#include "app/account/waiting_copy.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/account/approval_sentences.h"

namespace pelk::app::account {
namespace {

using AddMacCopy::Way;

// Everything but the two settled states counts as waiting, "removed" and any state not known here
// included. joiningHeadline is stricter and takes "pending" alone.
bool pending(const Standing::Org& org) { return org.state != "approved" && org.state != "declined"; }

}  // namespace

// The order of the tests decides. A device of the person's own that can approve wins over
// everything else, even a removal; a removal wins over the role, so a removed owner without team
// approvers gets removedAlone, not loneOwner.
AddMacCopy::Way wayOf(const Standing::Org& org) {
  if (!org.ownApprovers.empty()) return Way::own;
  if (org.state == "removed") return org.teamApprovers ? Way::removed : Way::removedAlone;
  if (org.role == "owner") return org.teamApprovers ? Way::ownerTeam : Way::loneOwner;
  return org.teamApprovers ? Way::team : Way::nobody;
}

WaitingCopy WaitingCopy::make(const std::vector<Standing::Org>& orgs, bool otherDevices) {
  // An owner's two ways say none of their devices is signed in "any more": on the person's first
  // device there never was one, so those read as anyone else's would.
  const auto wayHere = [otherDevices](const Standing::Org& org) {
    // The replacement happens before ways are compared. An owner on a first device, with nobody
    // else to approve, is therefore ranked and worded as nobody, not as loneOwner.
    const Way way = wayOf(org);
    if (otherDevices) return way;
    if (way == Way::ownerTeam) return Way::team;
    if (way == Way::loneOwner) return Way::nobody;
    return way;
  };
  std::vector<const Standing::Org*> waiting;
  for (const auto& org : orgs) {
    if (pending(org)) waiting.push_back(&org);
  }
  // Used only when no organisation waits; the text then speaks of "your organization".
  Way way = Way::team;
  if (!waiting.empty()) {
    way = wayHere(*waiting.front());
    // The smallest value wins, so the order in which Way declares its values is the order of
    // preference. Reordering them changes which sentences a person in several organisations sees.
    for (const auto* org : waiting) way = std::min(way, wayHere(*org));
  }
  std::vector<const Standing::Org*> chosen;
  for (const auto* org : waiting) {
    // Must go through wayHere again, not wayOf: after a replacement, wayOf would answer a
    // different way and the organisation would drop out of the text.
    if (wayHere(*org) == way) chosen.push_back(org);
  }
  std::vector<std::string> chosenNames;
  for (const auto* org : chosen) chosenNames.push_back(org->name);
  const std::string orgsText = chosen.empty() ? "your organization" : joinedList(chosenNames, "or");

  WaitingCopy copy;
  copy.title = "Waiting for approval";
  copy.how = "Send them this code. In PELK DRIVE on their device, open Account from their photo, type it under Add this "
             "device, and press Add device.";
  copy.footer = "This device signs in by itself as soon as it's approved.";
  switch (way) {
    // Collects device names over all chosen organisations, each name once and in the order first
    // met. With Laptop and Phone in one and Phone in another, the list is Laptop and Phone, and
    // the sentence ends in "one of them". The list can't be empty, since wayOf answers own only
    // where there is an own approver.
    case Way::own: {
      std::vector<std::string> names;
      bool team = false;
      for (const auto* org : chosen) {
        team = team || org->teamApprovers;
        for (const auto& n : org->ownApprovers) {
          if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
        }
      }
      copy.why = "You're already signed in on " + joinedList(names, "and") + ". To keep your files safe, approve this device from " +
                 (names.size() == 1 ? "that device." : "one of them.");
      copy.how = "On " + joinedList(names, "or") + ", open PELK DRIVE (on a computer, it's in the top bar's tray), open Account from your photo, " +
                 "type this code under Add this device, and press Add device.";
      copy.lost = team ? "Don't have " + joinedList(names, "or") + " with you? An owner or admin of " + orgsText +
                             " can approve this device instead."
                       : "Don't have " + joinedList(names, "or") + " with you? Nobody else in " + orgsText +
                             " can approve it, so this device waits for " + joinedList(names, "or") + ".";
      break;
    }
    case Way::team:
      copy.why = "An owner or admin of " + orgsText + " needs to approve this device. That way nobody else can add a device to your " +
                 "organization" + ".";
      break;
    case Way::ownerTeam:
      copy.why = "None of your devices are signed in to " + orgsText + " any more, so an admin of " + orgsText +
                 " needs to approve this device.";
      break;
    case Way::removed:
      copy.why = "This device was removed from " + orgsText + " earlier, so an owner or admin needs to add it back.";
      break;
    case Way::removedAlone:
      copy.title = "This device was removed";
      copy.why = "This device was removed from " + orgsText + " earlier, so your own devices can't approve it as it is, and no " +
                 "other owner or admin has a device signed in. Your files weren't touched. Press Cancel and sign in " +
                 "again: this device then asks as a new one, and any device you're signed in on can approve it.";
      break;
    case Way::nobody:
      copy.title = "Nobody can approve this device yet";
      copy.why = "None of " + orgsText + "'s owners or admins has a device signed in right now, so there's nobody to approve " +
                 "this device. Your files weren't touched. When one of them signs in on a device, this device shows " +
                 "up there, and it signs in by itself once they approve it.";
      break;
    case Way::loneOwner:
      copy.title = "No device can approve this device";
      copy.why = "You're the owner of " + joinedList(chosenNames, "and") + ", and none of your devices are signed in to " +
                 (chosen.size() == 1 ? "it" : "them") + " any more. " +
                 "A new device can only be added from one that already is, so nobody can get into " + orgsText + " with your " +
                 "password alone. PELK can't add this device for you either: your files are locked with keys only " +
                 "your devices hold, and PELK never has them. Your files weren't touched.";
      break;
  }
  // Has to follow the switch, because how and footer were filled in before it for every way. No
  // device is there to take a code in these cases, so the code and the steps for it go; pollEvery
  // is still set, as an approver may yet appear.
  if (way == Way::removedAlone || way == Way::nobody || way == Way::loneOwner) {
    copy.how.reset();
    copy.lost.reset();
    copy.footer.reset();
    copy.showCode = false;
    copy.deadEnd = true;
    copy.pollEvery = 60;
  }
  return copy;
}

// Speaks only when exactly one organisation is pending, the person is not its owner and has no
// device there that could approve. Approved or removed organisations beside it don't count; with
// two pending there is no headline.
std::optional<std::string> joiningHeadline(const std::vector<Standing::Org>& orgs) {
  std::vector<const Standing::Org*> waiting;
  for (const auto& org : orgs) {
    if (org.state == "pending") waiting.push_back(&org);
  }
  if (waiting.size() != 1 || waiting[0]->role == "owner" || !waiting[0]->ownApprovers.empty()) return std::nullopt;
  return "You're joining " + waiting[0]->name + ".";
}

// A device without a readable id is not taken for this one and goes on to the other checks, but
// one without a readable identity_id is left out. An empty approved_in means approved nowhere. A
// missing or non-text name becomes "Unnamed device", so the device still counts.
std::optional<std::string> otherApprovedMacName(const nlohmann::json& device, const std::string& thisDeviceID,
                                                const std::string& identityID) {
  if (!device.is_object()) return std::nullopt;
  auto id = device.find("id");
  if (id != device.end() && id->is_string() && id->get<std::string>() == thisDeviceID) return std::nullopt;
  auto identity = device.find("identity_id");
  if (identity == device.end() || !identity->is_string() || identity->get<std::string>() != identityID) return std::nullopt;
  auto approved = device.find("approved_in");
  if (approved == device.end() || !approved->is_array() || approved->empty()) return std::nullopt;
  auto name = device.find("name");
  return name != device.end() && name->is_string() ? name->get<std::string>() : std::string("Unnamed device");
}

std::optional<std::vector<std::string>> otherApprovedMacNames(std::string_view body, const std::string& thisDeviceID,
                                                              const std::string& identityID) {
  // With exceptions turned off, a body that is not JSON gives a discarded value, which the object
  // test below turns away. The contains test must come before the lookup, since [] on a const
  // object requires the key to exist.
  const nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  if (!j.is_object() || !j.contains("devices") || !j["devices"].is_array()) return std::nullopt;
  std::vector<std::string> names;
  for (const nlohmann::json& device : j["devices"]) {
    // One entry that is not an object voids the whole answer. Without this test it would be
    // skipped like another person's device, and a malformed list would pass for a short one.
    // Nothing means the list could not be read; an empty list means there are no other approved
    // devices.
    if (!device.is_object()) return std::nullopt;
    if (auto name = otherApprovedMacName(device, thisDeviceID, identityID)) names.push_back(std::move(*name));
  }
  return names;
}

}  // namespace pelk::app::account

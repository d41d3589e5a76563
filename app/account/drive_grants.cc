/*
 * Keeps the pinned device keys in the vault and runs two chains of daemon and gateway calls, one
 * adopting drives for this device and one granting them to another. Each chain keeps its state in
 * one shared run object; a step sends a request, and its reply handler either moves on to the next
 * index or ends the run through done. Adopting stops at the first error, while granting records a
 * failure and goes on. The pins decide which listed devices may become recipients at all.
 */
#include "app/account/drive_grants.h"

#include <memory>

#include "app/account/drive_names.h"
#include "app/account/recipient_id.h"
#include "app/account/reply_readers.h"
#include "platform/unicode.h"

namespace pelk::app::account {

using Json = nlohmann::json;

namespace PinnedMacs {

Result<Pins, std::string> load(const KeychainSecrets& vault) {
  auto read = vault.read(kAccount);
  if (!read.ok()) return Err(read.error().description());
  if (!read->has_value()) return Pins{};
  // With exceptions turned off, broken text parses to a discarded value, which is not an object
  // either, so the next check catches both cases.
  const Json j = Json::parse(**read, nullptr, false);
  if (!j.is_object()) return Err(std::string("the pinned devices are not a JSON object"));
  Pins pins;
  for (const auto& [id, key] : j.items()) {
    // One bad entry fails the whole load instead of being skipped: pin writes back what load
    // returned, so a skipped entry would be lost at the next write.
    if (!key.is_string()) return Err("the pinned key of " + id + " is not a text");
    pins[id] = key.get<std::string>();
  }
  return pins;
}

Result<void, std::string> save(const KeychainSecrets& vault, const Pins& pins) {
  // An empty map becomes the JSON object {}, which load accepts again as no pins.
  const Json j(pins);
  auto written = vault.write(j.dump(), kAccount);
  if (!written.ok()) return Err(written.error().description());
  return {};
}

// If the load fails, nothing is written, so stored bytes that can't be read are not replaced by a
// list holding just the new pin.
Result<void, std::string> pin(const KeychainSecrets& vault, const std::string& deviceID, const Key32& sealingPublic) {
  auto pins = load(vault);
  if (!pins.ok()) return Err(pins.error());
  (*pins)[deviceID] = base64(sealingPublic);
  return save(vault, *pins);
}

}  // namespace PinnedMacs

namespace DriveGrants {
namespace {

// Widens the gateway error into the larger variant, alternative by alternative. An alternative
// that AdoptError can't take would stop this from compiling.
AdoptError adoptPassedOn(GatewayCallError error) {
  return std::visit([](auto&& e) -> AdoptError { return std::move(e); }, std::move(error));
}

// The daemon's own text when it gave one.
std::optional<std::string> daemonText(const DaemonError& error) {
  if (error.kind == DaemonError::daemonError && !error.text.empty()) return error.text;
  return std::nullopt;
}

// The pending reply handler holds the shared pointer that keeps this alive. The adopted lists
// reach the caller only when the run gets to its end; an error hands over the error alone, even if
// some drives were added before it.
struct AdoptRun {
  std::vector<OrgDrive> drives;
  ServedNames served;
  std::set<std::string> leaveAlone;
  DaemonCall addDrive;
  AccountSend send;
  std::function<void(AdoptResult)> done;
  Adopted adopted;
};

// Looks only at the served names, so it also covers drives that adoptFrom will leave alone. If the
// daemon serves "Plans" and the gateway now lists "Plans 2", it sends the id with "Plans 2" and an
// empty stanza.
void relabelRenamed(AdoptRun& run) {
  for (const OrgDrive& drive : run.drives) {
    auto served = run.served.find(drive.id);
    if (served == run.served.end() || drive.name.empty()) continue;
    // Normalised before the comparison, so a name that differs only in how its accents are
    // composed causes no request.
    const std::string name = platform::to_nfc(drive.name);
    if (name == served->second || driveNameProblem(name)) continue;
    if (run.addDrive(addDriveBody(drive.id, name, "")).ok()) run.adopted.renamed.push_back(name);
  }
}

// Handles one drive per call and passes the index on. With three drives and the second left alone,
// it asks for index 0, then 2, and ends at 3. An empty list ends at once with what relabelling
// found.
void adoptFrom(std::shared_ptr<AdoptRun> run, size_t at) {
  while (at < run->drives.size() && run->leaveAlone.contains(run->drives[at].id)) ++at;
  if (at == run->drives.size()) return run->done(std::move(run->adopted));
  const OrgDrive& drive = run->drives[at];
  run->send(driveKeyCall(drive.id), [run, at](GatewayCallResult r) {
    // Looked up again through the run, since the outer reference isn't captured. The list is
    // filled before the first step and not changed afterwards, so the index stays valid.
    const OrgDrive& drive = run->drives[at];
    if (!r.ok()) return run->done(Err(adoptPassedOn(std::move(r).error())));
    // No key for this device yet is an expected state, not an error, so the drives after it still
    // get their turn.
    if (r->status == 404) {
      run->adopted.notYet.push_back(drive.name);
      return adoptFrom(run, at + 1);
    }
    auto stanza = r->status == 200 ? jsonString("stanza", r->body) : std::nullopt;
    if (!stanza) return run->done(Err(AdoptError(SignInError{SignInError::Malformed{"the sealed copy of " + drive.name}})));
    auto added = run->addDrive(addDriveBody(drive.id, drive.name, *stanza));
    if (!added.ok()) {
      return run->done(Err(AdoptError(AdoptFailed{drive.name, daemonWhy(added.error())})));
    }
    // Only a reply whose first byte is 1 puts the name in the added list; an empty reply or
    // another first byte still counts as success and the run goes on.
    if (!added->empty() && (*added)[0] == 1) run->adopted.added.push_back(drive.name);
    adoptFrom(run, at + 1);
  });
}

struct GrantRun {
  Recipient to;
  std::vector<std::string> driveIDs;
  DaemonCall seal;
  AccountSend send;
  std::function<void(std::vector<GrantFailure>)> done;
  std::vector<GrantFailure> failures;
};

void grantFrom(std::shared_ptr<GrantRun> run, size_t at) {
  if (at == run->driveIDs.size()) return run->done(std::move(run->failures));
  const std::string& id = run->driveIDs[at];
  // Records the reason and then starts the next drive itself, so a caller must return straight
  // after it or the same drive would be handled further.
  auto fail = [run, at](std::string reason) {
    run->failures.push_back({run->driveIDs[at], std::move(reason)});
    grantFrom(run, at + 1);
  };
  auto sealed = run->seal(grantBody(id, run->to.recipient, run->to.sealingPublic));
  if (!sealed.ok()) return fail(daemonText(sealed.error()).value_or(sealed.error().description()));
  auto stanza = readStanza(*sealed);
  if (!stanza) return fail("the daemon sealed nothing");
  run->send(postStanzaCall(id, run->to.recipient, *stanza, run->to.deviceID), [run, at, fail](GatewayCallResult r) {
    if (!r.ok()) return fail(describe(r.error()));
    // A 409 counts like a 201: the drive is not reported as a failure.
    if (r->status == 201 || r->status == 409) return grantFrom(run, at + 1);
    // This reason is passed on as the bare code, while other refusals go through reasonText.
    if (r->status == 422 && jsonString("reason", r->body) == "layout_1_not_shareable") return fail("layout_1_not_shareable");
    fail(reasonText(r->body));
  });
}

}  // namespace

std::string daemonWhy(const DaemonError& error) {
  return daemonText(error).value_or("PELK DRIVE isn't running on this device right now");
}

// The client pointer is captured without ownership, so the client must outlive the returned
// function and any run that holds it.
DaemonCall daemonCall(const DaemonRequesting* client, DaemonOp op) {
  return [client, op](const Bytes& body) -> pelk::Result<Bytes, DaemonError> {
    if (!client) return Err(DaemonError{DaemonError::notConnected});
    return client->request(op, body);
  };
}

ControlPlane::Call orgDrivesCall(const std::string& orgID) { return {"GET", "/v1/orgs/" + orgID + "/drives", {}}; }
ControlPlane::Call driveKeyCall(const std::string& driveID) { return {"GET", "/v1/drives/" + driveID + "/key", {}}; }

std::optional<std::vector<OrgDrive>> readOrgDrives(std::string_view body) {
  const Json j = Json::parse(body, nullptr, false);
  // The key must be known to exist before it is indexed, because operator[] on a const JSON object
  // can't add a missing one.
  if (!j.is_object() || !j.contains("drives") || !j["drives"].is_array()) return std::nullopt;
  std::vector<OrgDrive> drives;
  for (const Json& row : j["drives"]) {
    // A row that isn't an object rejects the whole body, while an object without a text id is only
    // skipped: [{"id":"a"},{}] gives one drive with an empty name, [{"id":"a"},3] gives nothing.
    if (!row.is_object()) return std::nullopt;
    auto id = row.find("id");
    if (id == row.end() || !id->is_string()) continue;
    auto name = row.find("display_name");
    drives.push_back({id->get<std::string>(), name != row.end() && name->is_string() ? name->get<std::string>() : ""});
  }
  return drives;
}

Bytes addDriveBody(std::string_view driveID, std::string_view name, std::string_view stanza) {
  Bytes body;
  appendWireString(driveID, body);
  appendWireString(platform::to_nfc(name), body);
  appendWireString(stanza, body);
  return body;
}

void adopt(const std::string& orgID, const std::set<std::string>& leaveAlone, DaemonCall addDrive, AccountSend send,
           std::function<void(AdoptResult)> done, const ServedNames& served) {
  // The run outlives this call, so it copies the sets it was lent. The sender is copied too, not
  // moved, because the next line still uses it.
  auto run = std::make_shared<AdoptRun>(AdoptRun{{}, served, leaveAlone, std::move(addDrive), send, std::move(done), {}});
  send(orgDrivesCall(orgID), [run](GatewayCallResult r) {
    if (!r.ok()) return run->done(Err(adoptPassedOn(std::move(r).error())));
    // A refused session is not a reply that failed to read: the sender has told the account
    // already, and the log says what it was.
    if (r->status == 401) {
      const std::optional<std::string> reason = jsonString("reason", r->body);
      return run->done(Err(AdoptError(SignInError{
          SignInError::Refused{"the session was refused with 401" + (reason ? " (" + *reason + ")" : std::string())}})));
    }
    auto drives = r->status == 200 ? readOrgDrives(r->body) : std::nullopt;
    if (!drives) {
      return run->done(Err(AdoptError(SignInError{SignInError::Malformed{"which drives your organization has"}})));
    }
    run->drives = std::move(*drives);
    // Comes before adoptFrom, which may finish the run and move the adopted lists out. It also
    // means that a drive that fails to be adopted doesn't hold back the relabelling.
    relabelRenamed(*run);
    adoptFrom(run, 0);
  });
}

// A row that fails an earlier check is dropped silently. Only the key check reports, and it comes
// last, so keyChanged names just the pinned devices approved in this organisation.
Chosen recipients(const Json& rows, const std::string& orgID, const std::string& thisDeviceID,
                  const PinnedMacs::Pins& pins) {
  Chosen chosen;
  if (!rows.is_array()) return chosen;
  for (const Json& row : rows) {
    if (!row.is_object()) continue;
    auto id = row.find("id");
    if (id == row.end() || !id->is_string() || id->get<std::string>() == thisDeviceID) continue;
    auto pinned = pins.find(id->get<std::string>());
    if (pinned == pins.end()) continue;
    auto approved = row.find("approved_in");
    if (approved == row.end() || !approved->is_array()) continue;
    bool inOrg = false, allTexts = true;
    for (const Json& org : *approved) {
      // A single entry that isn't a text disqualifies the row, even if the organisation is also in
      // the list.
      allTexts = allTexts && org.is_string();
      inOrg = inOrg || (org.is_string() && org.get<std::string>() == orgID);
    }
    if (!allTexts || !inOrg) continue;
    auto key = row.find("public_key");
    if (key == row.end() || !key->is_string()) continue;
    auto raw = base64Decoded(key->get<std::string>());
    // Compares the base64 texts exactly, in the form pin stored them. The length check also guards
    // the copy below, which writes into a 32-byte key; a matching text that decodes to another
    // length ends up in keyChanged as well.
    if (key->get<std::string>() != pinned->second || !raw || raw->size() != 32) {
      chosen.keyChanged.push_back(pinned->first);
      continue;
    }
    Recipient r{pinned->first, recipientID(*raw), {}};
    std::copy(raw->begin(), raw->end(), r.sealingPublic.begin());
    chosen.recipients.push_back(std::move(r));
  }
  return chosen;
}

Bytes grantBody(std::string_view driveID, std::string_view recipient, const Key32& sealingPublic) {
  Bytes body;
  appendWireString(driveID, body);
  appendWireString(recipient, body);
  // The key goes last as raw bytes with no count in front, unlike the two texts.
  body.insert(body.end(), sealingPublic.begin(), sealingPublic.end());
  return body;
}

std::optional<std::string> readStanza(BodyView reply) {
  if (reply.size() < 2) return std::nullopt;
  // The count is big-endian: bytes 0x01 0x2C give 300, so the reply must be exactly 302 bytes
  // long. Two zero bytes alone give an empty text, not nullopt.
  const size_t count = (size_t{reply[0]} << 8) | reply[1];
  if (reply.size() != count + 2) return std::nullopt;
  std::string text(reply.begin() + 2, reply.end());
  if (!platform::is_valid_utf8(text)) return std::nullopt;
  return text;
}

ControlPlane::Call postStanzaCall(const std::string& driveID, const std::string& recipient, const std::string& stanza,
                                  const std::string& deviceID) {
  return {"POST",
          "/v1/drives/" + driveID + "/key",
          {{"recipient", recipient}, {"kind", "x25519"}, {"stanza", stanza}, {"device_id", deviceID}}};
}

void grant(const Recipient& to, const std::vector<std::string>& driveIDs, DaemonCall seal, AccountSend send,
           std::function<void(std::vector<GrantFailure>)> done) {
  // The name is derived again from the key before anything is sealed. On a mismatch each drive is
  // reported as failed, and neither the daemon nor the gateway is called.
  if (recipientID(to.sealingPublic) != to.recipient) {
    std::vector<GrantFailure> all;
    for (const auto& id : driveIDs) all.push_back({id, "that device's name does not match its key, so nothing was sealed to it"});
    return done(std::move(all));
  }
  grantFrom(std::make_shared<GrantRun>(GrantRun{to, driveIDs, std::move(seal), std::move(send), std::move(done), {}}), 0);
}

}  // namespace DriveGrants

}  // namespace pelk::app::account

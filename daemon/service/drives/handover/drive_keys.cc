/*
 * Answers two requests through one operation, told apart by whether the body is empty. An empty
 * body goes to waiting, which reads the envelopes of pending drives and replies with the recipient
 * and sender key of their x25519 stanzas. Otherwise drive_keys stores the entries in the shared
 * DeviceKeys map, mounts the pending drives again and compares their state with the one noted
 * beforehand. The map must be filled before the mounting, since opening a drive looks its entry up
 * there.
 */
#include "daemon/service/drives/handover/drive_keys.h"

#include <string>
#include <string_view>
#include <vector>

#include "daemon/core/sealing/envelope/device_secret.h"
#include "daemon/core/sealing/envelope/envelope.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"
#include "daemon/service/drives/open/drive_id.h"
#include "platform/files.h"
#include "platform/text.h"

namespace pelk::service::handover {
namespace {

wire::OpResult sentence(std::string text) { return Err(wire::OpError(wire::Sentence{std::move(text)})); }

// A refused id as the answer shows it: quoted, and cut when it is far longer than any drive id.
std::string shown_id(std::string_view id) {
  constexpr size_t kShown = 64;
  // The comparison is in bytes: an id that first_chars returns whole is shown uncut, while 100
  // ASCII characters give the first 64, an ellipsis and "(100 bytes)".
  const std::string_view head = platform::first_chars(id, kShown);
  if (head.size() == id.size()) return platform::quoted(id);
  return platform::quoted(head) + "\xE2\x80\xA6 (" + std::to_string(id.size()) + " bytes)";
}

wire::OpResult waiting(Fleet& fleet, WaitingFaults& faults) {
  struct Listed {
    std::string drive;
    std::string name;
    std::vector<std::pair<std::string, envelope::Key>> stanzas;
  };
  // Gathered first because the reply opens with the count, which is known only after drives with
  // unreadable envelopes are dropped.
  std::vector<Listed> listed;
  for (size_t i = 0; i < fleet.size(); ++i) {
    Slot& slot = *fleet.slot(i);
    // A drive whose index another process writes is served there, not closed for want of a key:
    // listed, it would be offered to the Recovery Kit.
    if (!slot.pending() || slot.held_elsewhere() || slot.root().empty()) continue;
    std::string name = slot.name();
    std::string path = slot.root() + "/" + envelope::kEnvelopeFile;
    // The application asks again every few seconds while the drive waits: a fault is said once
    // per cause rather than on every ask.
    const auto fault = [&](const std::string& line) {
      if (faults.news(slot.root(), line)) say(line);
    };
    auto text = platform::read_file(path);
    if (!text.ok()) {
      fault("pelkos-daemon: " + name + ": waiting, and its key envelope at " + path + " cannot be read (" +
            text.error().text + "), so no computer can be asked to open it");
      continue;
    }
    auto parsed = envelope::Envelope::parse(*text);
    if (!parsed.ok()) {
      fault("pelkos-daemon: " + name + ": waiting, and its key envelope at " + path + " does not parse (" +
            parsed.error() + ")");
      continue;
    }
    faults.read_well(slot.root());
    Listed entry{parsed->drive, name, {}};
    for (const envelope::Stanza& stanza : parsed->stanzas) {
      if (stanza.kind() != "x25519") continue;
      // A stanza without a sender key is left out; a drive with no stanza left is still listed,
      // with a count of 0.
      if (auto sender = parsed->x25519_sender_public(stanza.recipient())) {
        entry.stanzas.emplace_back(stanza.recipient(), *sender);
      }
    }
    listed.push_back(std::move(entry));
  }
  wire::Bytes out;
  wire::put_u32(out, static_cast<uint32_t>(listed.size()));
  for (const Listed& entry : listed) {
    wire::put_text(out, entry.drive);
    wire::put_text(out, entry.name);
    wire::put_u32(out, static_cast<uint32_t>(entry.stanzas.size()));
    for (const auto& [recipient, sender] : entry.stanzas) {
      wire::put_text(out, recipient);
      out.insert(out.end(), sender.begin(), sender.end());
    }
  }
  return out;
}

}  // namespace

wire::OpResult drive_keys(Fleet& fleet, const wire::Request& request, DeviceKeys& keys, WaitingFaults& faults) {
  if (request.body.empty()) return waiting(fleet, faults);
  // Noted before any key is stored, so that the drives this handover opens can be told from those
  // open already.
  std::vector<bool> was_pending;
  for (size_t i = 0; i < fleet.size(); ++i) was_pending.push_back(fleet.slot(i)->pending());
  size_t count = 0;
  {
    // The block ends the lock before mounting: DeviceKeys::find takes the same mutex, which one
    // thread cannot lock twice.
    DeviceKeys::Locked held = keys.locked();
    wire::Body body(request.body);
    while (body.left() > 0) {
      // Entries are stored as they are read, so an error in the third leaves the first two in the
      // map and returns before any mounting.
      auto drive = body.str();
      if (!drive.ok()) return sentence(drive.error().text);
      auto recipient = body.str();
      if (!recipient.ok()) return sentence(recipient.error().text);
      if (drive->empty() || recipient->empty()) {
        return sentence("a drive-key handover must name both a drive and the recipient this Mac is sealed to");
      }
      // Only a drive id can name a drive that waits here; anything else would only take room.
      if (!valid_drive_id(*drive)) {
        return sentence(shown_id(*drive) + " is not a " + std::to_string(kDriveIdLength) + "-character Crockford drive id");
      }
      if (body.left() < 64) return sentence("short body");
      // A drive already in the map is replaced even at the cap; with 256 held, a new one is
      // refused as 257.
      if (!held.keys.contains(std::string(*drive)) && held.keys.size() >= kDeviceKeyCap) {
        return sentence("the handed-down drive keys would cover " + std::to_string(held.keys.size() + 1) +
                        " drives; the cap is " + std::to_string(kDeviceKeyCap));
      }
      DeviceKey key{std::string(*recipient), {}};
      size_t at = body.position();
      std::copy(request.body.begin() + at, request.body.begin() + at + 64, key.material.begin());
      // Steps the reader over the 64 bytes copied above, 8 at a time; the length check makes each
      // value() present.
      for (int i = 0; i < 8; ++i) body.u64().value();
      held.keys[std::string(*drive)] = std::move(key);
      ++count;
    }
  }
  if (count == 0) return sentence("a drive-key handover carried no drives");
  say("pelkos-daemon: this Mac handed down the means to open " + std::to_string(count) +
      " drive key(s) from its own sealed stanza");
  fleet.mount_pending();
  uint32_t opened = 0;
  uint32_t still = 0;
  for (size_t i = 0; i < fleet.size(); ++i) {
    bool pending = fleet.slot(i)->pending();
    // A drive held elsewhere is not counted as waiting: of three pending, with one opened and one
    // held elsewhere, the reply is 1 and 1.
    if (pending && !fleet.slot(i)->held_elsewhere()) ++still;
    if (was_pending[i] && !pending) ++opened;
  }
  if (opened == 0) {
    say("pelkos-daemon: the handover opened NO drive; " + std::to_string(still) +
        " still waiting. Either this Mac holds no stanza on them, or the agreement it sent does not match the "
        "stanza it named");
  }
  wire::Bytes out;
  wire::put_u32(out, opened);
  wire::put_u32(out, still);
  return out;
}

}  // namespace pelk::service::handover

#include "app/account/daemon_hand_down.h"

#include <openssl/crypto.h>

#include "app/account/recipient_id.h"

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
  OPENSSL_cleanse(body.data(), body.size());
  if (!reply.ok()) return Err(daemonRefused(reply.error()));
  return {};
}

}  // namespace DeviceSession

std::optional<uint32_t> readU32(BodyView bytes, size_t& position) {
  if (position > bytes.size() || bytes.size() - position < 4) return std::nullopt;
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | bytes[position + i];
  position += 4;
  return v;
}

std::optional<Bytes> readBytes(BodyView bytes, size_t& position, size_t count) {
  if (position > bytes.size() || bytes.size() - position < count) return std::nullopt;
  Bytes out(bytes.begin() + static_cast<std::ptrdiff_t>(position),
            bytes.begin() + static_cast<std::ptrdiff_t>(position + count));
  position += count;
  return out;
}

std::optional<std::string> readText(BodyView bytes, size_t& position) {
  if (position > bytes.size() || bytes.size() - position < 2) return std::nullopt;
  const size_t count = (static_cast<size_t>(bytes[position]) << 8) | bytes[position + 1];
  size_t at = position + 2;
  auto text = readWireTextBody(bytes, at, count);
  if (!text) return std::nullopt;
  position = at;
  return text;
}

namespace DaemonDriveKeys {

std::optional<std::vector<Waiting>> readWaiting(BodyView reply) {
  size_t at = 0;
  const auto drives = readU32(reply, at);
  if (!drives) return std::nullopt;
  std::vector<Waiting> list;
  for (uint32_t d = 0; d < *drives; ++d) {
    Waiting w;
    auto id = readText(reply, at);
    auto folder = id ? readText(reply, at) : std::nullopt;
    auto stanzas = folder ? readU32(reply, at) : std::nullopt;
    if (!stanzas) return std::nullopt;
    w.driveID = std::move(*id);
    w.folder = std::move(*folder);
    for (uint32_t s = 0; s < *stanzas; ++s) {
      auto recipient = readText(reply, at);
      auto sender = recipient ? readBytes(reply, at, 32) : std::nullopt;
      if (!sender) return std::nullopt;
      Stanza stanza{std::move(*recipient), {}};
      std::copy(sender->begin(), sender->end(), stanza.sender.begin());
      w.stanzas.push_back(std::move(stanza));
    }
    list.push_back(std::move(w));
  }
  return list;
}

Bytes handoverBody(const std::vector<Entry>& entries) {
  Bytes body;
  for (const Entry& e : entries) {
    appendWireString(e.driveID, body);
    appendWireString(e.recipient, body);
    body.insert(body.end(), e.publicKey.begin(), e.publicKey.end());
    body.insert(body.end(), e.agreement.begin(), e.agreement.end());
  }
  return body;
}

pelk::Result<Result, DeviceIdentityError> handDown(const DaemonRequesting& client, const DeviceIdentity& identity) {
  auto listed = client.request(DaemonOp::driveKeys, {});
  if (!listed.ok()) return Err(daemonRefused(listed.error()));
  auto waiting = readWaiting(*listed);
  if (!waiting) return Err(DeviceIdentityError{{DeviceIdentityError::MalformedReply{
      "the list of drives waiting on this device's key"}}});
  if (waiting->empty()) return Result{};

  auto publicKey = identity.sealingPublicKey();
  if (!publicKey.ok()) return std::move(publicKey).failure();
  const std::string recipient = recipientID(*publicKey);

  Result result;
  std::vector<Entry> entries;
  for (const Waiting& w : *waiting) {
    Entry entry{w.driveID, recipient, *publicKey, {}};
    const Stanza* mine = nullptr;
    for (const Stanza& s : w.stanzas) {
      if (s.recipient == recipient) {
        mine = &s;
        break;
      }
    }
    if (mine) {
      auto agreed = identity.agreement(mine->sender);
      if (!agreed.ok()) {
        Bytes none;
        wipe(entries, none);
        return std::move(agreed).failure();
      }
      entry.agreement = *agreed;
      OPENSSL_cleanse(agreed->data(), agreed->size());
    } else {
      result.enrolled.push_back(w.folder);
    }
    entries.push_back(std::move(entry));
  }
  Bytes body = handoverBody(entries);
  auto answered = client.request(DaemonOp::driveKeys, body);
  wipe(entries, body);
  if (!answered.ok()) return Err(daemonRefused(answered.error()));
  size_t at = 0;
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

// DriveRecovery: opening the drives that wait here for a key with the organisation's Recovery Kit
// key. For each waiting drive whose envelope carries a stanza named for the recovery key, this
// device works out the X25519 agreement of the recovery key with that stanza's sender and hands
// the daemon only the agreement, the recovery key's public key and this device's own name and
// public key (operation 61); the recovery key's private key never leaves the application. Then
// the daemon's answer is read, and every refusal has its sentence.
//
// Agreements are secrets: a handover wipes its agreement when it goes, and so does whoever copies
// one (the request body is the caller's to wipe once sent). Nothing here logs or writes state.
//
// Thread-safety: pure computations on their inputs; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/models/recovery_key.h"
#include "app/spine/daemon/wire_text.h"
#include "platform/result.h"

namespace pelk::app::models::DriveRecovery {

struct Pending {
  struct Stanza {
    std::string recipient;     // "mac-…" for a device, "recovery-…" for the recovery key
    std::vector<uint8_t> sender;  // the raw X25519 public key the stanza was sealed with
    bool operator==(const Stanza&) const = default;
  };
  std::string driveID;
  std::string folder;
  std::vector<Stanza> stanzas;  // in the daemon's order
  bool operator==(const Pending&) const = default;
};

struct Handover {
  std::string drive;
  std::string recipient;  // the recovery recipient name
  Key32 recoveryPublic{};
  Key32 agreement{};
  std::string device;  // this device's recipient name, "mac-" and 16 hex digits
  Key32 devicePublic{};

  Handover() = default;
  Handover(const Handover&) = default;
  Handover& operator=(const Handover&) = default;
  ~Handover();
  bool operator==(const Handover&) const = default;
};

struct Outcome {
  int64_t opened = 0;
  int64_t stillWaiting = 0;
  bool operator==(const Outcome&) const = default;
};

struct Refusal {
  // Anything else went wrong; the reason is for diagnosis and is never shown.
  struct Failed {
    std::string reason;
    bool operator==(const Failed&) const = default;
  };
  struct NothingWaiting {
    bool operator==(const NothingWaiting&) const = default;
  };
  struct OpensNoDrive {
    bool operator==(const OpensNoDrive&) const = default;
  };
  std::variant<Failed, NothingWaiting, OpensNoDrive> value;
  bool operator==(const Refusal&) const = default;

  // What the person reads; a failure's reason is not part of it.
  std::string sentence() const;
};

// "recovery-" and the key id without "-", lower-cased: "ABC-DEF" gives "recovery-abcdef".
std::string recoveryRecipient(const std::string& keyID);

// One handover per pending drive that has a stanza named for the key (the first such stanza)
// whose sender is a usable X25519 key, in the pending drives' order; NothingWaiting for an empty
// list, OpensNoDrive when no drive could be handed over.
Result<std::vector<Handover>, Refusal> handovers(const RecoveryKey& key, const std::vector<Pending>& pending,
                                                 const std::string& deviceRecipient, const Key32& devicePublic);
// Per handover, with no count and nothing between: text drive, text recipient, recovery public,
// agreement, text device, device public.
Bytes requestBody(const std::vector<Handover>& handovers);
// Two u32 of exactly 8 bytes: opened, still waiting; nothing for any other length.
std::optional<Outcome> readOutcome(BodyView reply);

}  // namespace pelk::app::models::DriveRecovery

// Slot: one discovered drive root for the life of the process. Its position in the fleet is the
// drive's number: the fleet socket serves slot 0 and each drive's own socket is bound to its slot.
// A slot is pending, holding the whole text every per-drive request on it gets back, or serving,
// holding the open drive; a serving slot never goes back.
//
// Thread-safety: each slot has its own reader-writer lock. mount() holds the write lock for the
// whole opening, so two callers never open one drive; the readers hold the read lock only to copy.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>
#include <variant>

#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/serve/log/once_per_cause.h"
#include "platform/result.h"

namespace pelk::service {

// What opening one drive is given.
struct OpenRequest {
  std::string name;
  std::string root;
  uint64_t budget = 0;  // bytes of the shared cache budget this drive may use
  uint64_t hot = 0;     // bytes of it the cache may hold as verified plaintext
  uint64_t workers = 0;
  std::optional<uint64_t> volume_bytes;  // the size of the volume holding the root
};

// Why a drive did not open: the whole sentence, and whether time alone may clear it (its store or
// its credential did not answer), or whether another live process writes its index (a daemon of an
// earlier session, say): that one serves the drive until it ends, and this one waits for it. Any
// other refusal waits for what the person or the app does. A refusal may come with a line of its
// own to log; it is said with the pending reason, and like it only when the reason is new.
struct OpenRefusal {
  OpenRefusal(std::string text, bool transient = false, std::optional<std::string> line = std::nullopt)  // NOLINT
      : text(std::move(text)), transient(transient), line(std::move(line)) {}
  OpenRefusal(const char* text) : text(text) {}  // NOLINT(google-explicit-constructor): a sentence is a refusal
  static OpenRefusal heldElsewhere(std::string text, std::string line) {
    OpenRefusal r(std::move(text), false, std::move(line));
    r.held = true;
    return r;
  }
  std::string text;
  bool transient = false;
  bool held = false;
  std::optional<std::string> line;
};

// Opens one drive: the record, or why it did not open.
using DriveOpener = std::function<Result<std::shared_ptr<Daemon>, OpenRefusal>(const OpenRequest&)>;

struct Pending {
  std::string reason;
  bool transient = false;
  bool held = false;
};
using SlotState = std::variant<Pending, std::shared_ptr<Daemon>>;

class Slot {
 public:
  Slot(std::string id, std::string name, std::string root, uint64_t budget, uint64_t hot, uint64_t workers);
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;

  const std::string& id() const { return id_; }
  const std::string& root() const { return root_; }
  uint64_t budget() const { return budget_; }
  uint64_t hot() const { return hot_; }
  uint64_t workers() const { return workers_; }

  // The serving drive's label, or the discovery name while pending.
  std::string name() const;
  bool pending() const;
  // Pending for a reason that time alone may clear, so a later mount is worth trying unasked.
  bool waits_on_time() const;
  // Pending because another live process writes the drive's index: it is not waiting on a key,
  // and opens once that process lets the index go.
  bool held_elsewhere() const;
  // The drive, or the pending reason as the error.
  Result<std::shared_ptr<Daemon>, std::string> serving() const;

  // What one mount call did.
  struct Mounted {
    std::shared_ptr<Daemon> opened;  // this call opened the drive
    bool already = false;            // the slot was serving before this call
  };
  // Why one mount call left the slot pending: the pending reason, the refusal's own line, and
  // whether this reason is the one the slot's last failed mount gave (already said, so a caller
  // that retries says it once per cause rather than once per round).
  struct Unmounted {
    std::string reason;
    std::optional<std::string> line;
    bool repeated = false;
  };
  // Opens the drive if it is pending. On failure the error text, which is also the new pending
  // reason. Without an opener the slot keeps its reason, and that reason is the answer.
  Result<Mounted, Unmounted> mount(const DriveOpener& open);

 private:
  std::string id_;
  std::string name_;
  std::string root_;
  uint64_t budget_;
  uint64_t hot_;
  uint64_t workers_;
  mutable std::shared_mutex lock_;
  SlotState state_;
  OncePerCause failures_;  // the reasons failed mounts gave
};

}  // namespace pelk::service

// A drive the test writes: folders of items held in memory, answered as the daemon answers the
// listing (3), metadata (2), readiness (45), capability (15), freeing (58) and pin (5) operations
// (a pin is accepted with an empty reply unless the test scripts the item's answer), through
// the daemon's own record writers. It counts what it was asked, can leave a folder unlisted, and
// can hold every request until the test lets them go, to stand for a daemon that does not answer.
// Thread-safety: any thread; the work queue asks while the test edits the drive.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/daemon/daemon_client.h"
#include "daemon/service/serve/wire/put.h"
#include "daemon/service/serve/wire/records.h"

namespace pelk::finder::testing {

class ScriptedDrive final : public app::DaemonRequesting {
 public:
  struct File {
    uint64_t id = 0;
    std::string name;
    bool folder = false;
    uint64_t size = 0;
    uint8_t flags = 0;  // besides the folder bit
    std::optional<uint64_t> localBytes, owedBytes;  // the metadata reply's figures
  };

  void put(uint64_t folder, File file) {
    std::lock_guard hold(lock_);
    auto& in = folders_[folder];
    for (File& f : in)
      if (f.id == file.id) {
        f = std::move(file);
        return;
      }
    in.push_back(std::move(file));
  }
  void remove(uint64_t folder, uint64_t id) {
    std::lock_guard hold(lock_);
    std::erase_if(folders_[folder], [&](const File& f) { return f.id == id; });
  }
  void setCapabilities(uint64_t word) {
    std::lock_guard hold(lock_);
    capabilities_ = word;
  }
  void setReadiness(std::optional<app::Bytes> reply) {
    std::lock_guard hold(lock_);
    readiness_ = std::move(reply);
  }
  void setFreeing(std::optional<bool> running) {
    std::lock_guard hold(lock_);
    freeing_ = running;
  }
  void setPinReply(uint64_t id, Result<app::Bytes, app::DaemonError> reply) {
    std::lock_guard hold(lock_);
    pinReplies_.insert_or_assign(id, std::move(reply));
  }
  // Each pin asked, as (item id, 1 keep offline or 0 free), in order.
  std::vector<std::pair<uint64_t, uint8_t>> pins() const {
    std::lock_guard hold(lock_);
    return pins_;
  }
  void failListing(bool fail) {
    std::lock_guard hold(lock_);
    failListing_ = fail;
  }
  // Holds every request, or only those of one operation.
  void hold(std::optional<app::DaemonOp> only = std::nullopt) {
    std::lock_guard hold(lock_);
    held_ = true;
    heldOnly_ = only;
  }
  void release() {
    {
      std::lock_guard hold(lock_);
      held_ = false;
    }
    cv_.notify_all();
  }
  // Blocks until `count` requests are held (a bounded wait on the condition, not a sleep).
  bool waitHeld(size_t count) const {
    std::unique_lock hold(lock_);
    return cv_.wait_for(hold, std::chrono::seconds(20), [&] { return waiting_ >= count; });
  }
  size_t asked(app::DaemonOp op) const {
    std::lock_guard hold(lock_);
    auto at = asked_.find(op);
    return at == asked_.end() ? 0 : at->second;
  }
  void forget() {
    std::lock_guard hold(lock_);
    asked_.clear();
  }

  Result<app::Bytes, app::DaemonError> request(app::DaemonOp op, app::BodyView body) const override {
    std::unique_lock hold(lock_);
    ++asked_[op];
    if (!heldOnly_ || *heldOnly_ == op) {
      ++waiting_;
      cv_.notify_all();
      cv_.wait(hold, [&] { return !held_; });
      --waiting_;
    }
    const uint64_t id = body.size() >= 8 ? app::readWireU64(body, 0) : 0;
    app::Bytes out;
    switch (op) {
      case app::DaemonOp::capabilities: wire::put_u64(out, capabilities_); return out;
      case app::DaemonOp::list: {
        if (failListing_) return Err(app::DaemonError{app::DaemonError::shortRead});
        auto at = folders_.find(id);
        const std::vector<File> none;
        const auto& files = at == folders_.end() ? none : at->second;
        wire::put_u32(out, static_cast<uint32_t>(files.size()));
        for (const File& f : files)
          wire::put_item(out, {f.id, f.size, f.folder ? 0u : 3u, 1'700'000'000'000,
                               static_cast<uint8_t>(f.flags | (f.folder ? 1 : 0)), f.name});
        return out;
      }
      case app::DaemonOp::metadata:
        for (const auto& [folder, files] : folders_)
          for (const File& f : files)
            if (f.id == id) {
              wire::Metadata m{f.size, 3, static_cast<uint8_t>(f.flags | (f.folder ? 1 : 0)), f.name, folder,
                               1'700'000'000'000};
              m.held_bytes = f.localBytes.value_or(0);
              m.owed_bytes = f.owedBytes.value_or(0);
              wire::put_metadata(out, m);
              if (!f.localBytes && !f.owedBytes) out.resize(out.size() - 17);  // an older reply without counts
              return out;
            }
        return Err(app::DaemonError{app::DaemonError::daemonError, "no item " + std::to_string(id)});
      case app::DaemonOp::readiness:
        if (!readiness_) return Err(app::DaemonError{app::DaemonError::daemonError, "no item " + std::to_string(id)});
        return *readiness_;
      case app::DaemonOp::pin: {
        pins_.emplace_back(id, body.size() >= 9 ? body[8] : 0xFF);
        auto at = pinReplies_.find(id);
        if (at == pinReplies_.end()) return out;
        return at->second;
      }
      case app::DaemonOp::freeing:
        if (!freeing_) return Err(app::DaemonError{app::DaemonError::notConnected});
        wire::put_u8(out, *freeing_ ? 1 : 0);
        wire::put_u64(out, 0);
        return out;
      default: return Err(app::DaemonError{app::DaemonError::notConnected});
    }
  }

 private:
  mutable std::mutex lock_;
  mutable std::condition_variable cv_;
  std::map<uint64_t, std::vector<File>> folders_;
  uint64_t capabilities_ = 0x0000013FFFFFFFEF;
  std::optional<app::Bytes> readiness_;
  std::optional<bool> freeing_ = false;
  bool failListing_ = false;
  bool held_ = false;
  std::optional<app::DaemonOp> heldOnly_;
  mutable size_t waiting_ = 0;
  mutable std::map<app::DaemonOp, size_t> asked_;
  std::map<uint64_t, Result<app::Bytes, app::DaemonError>> pinReplies_;
  mutable std::vector<std::pair<uint64_t, uint8_t>> pins_;
};

// A readiness reply: the figures, the flags byte, the passes and the milliseconds since the last
// pass (all ones: none yet), then the figures the extension does not read.
inline app::Bytes readinessReply(uint64_t files, uint64_t ready, uint64_t unpinned, uint64_t incomplete,
                                 uint64_t damaged, uint8_t flags, uint64_t passes, uint64_t millis) {
  app::Bytes out;
  for (uint64_t v : {files, ready, unpinned, incomplete, damaged, uint64_t{0}}) wire::put_u64(out, v);
  wire::put_u8(out, flags);
  wire::put_u64(out, passes);
  wire::put_u64(out, millis);
  wire::put_u64(out, 0);
  return out;
}

}  // namespace pelk::finder::testing

// NotedHandle: a handle that notes how it ends (a close, a close at teardown, its destruction) in
// notes a test keeps, and fails its close when told to; what it serves is empty. For tests of
// which ends the server gives opens when trees, sessions and connections go.
//
// Thread-safety: the notes take lines from any thread.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "smb/server/backend/handle.h"

namespace pelk::smb::testing {

class HandleNotes {
 public:
  void add(std::string line) {
    std::lock_guard lock(mu_);
    lines_.push_back(std::move(line));
  }
  // The lines so far, sorted (handles of one tree end in no promised order).
  std::vector<std::string> sorted() const {
    std::lock_guard lock(mu_);
    auto out = lines_;
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> lines_;
};

class NotedHandle final : public Handle {
 public:
  NotedHandle(std::string name, bool close_fails, std::shared_ptr<HandleNotes> notes)
      : name_(std::move(name)), close_fails_(close_fails), notes_(std::move(notes)) {}
  ~NotedHandle() override { notes_->add(name_ + " destroyed"); }

  SmbTask<Bytes> read(uint64_t, uint32_t) override { co_return Bytes{}; }
  SmbTask<uint32_t> write(uint64_t, std::span<const uint8_t> b) override { co_return uint32_t(b.size()); }
  SmbTask<void> flush() override { co_return SmbResult<void>{}; }
  SmbTask<DirEntry> stat() override { co_return Err(SmbError(SmbError::NotSupported)); }
  SmbTask<void> set_times(FileTimes) override { co_return SmbResult<void>{}; }
  SmbTask<void> truncate(uint64_t) override { co_return SmbResult<void>{}; }
  SmbTask<std::vector<DirEntry>> list_dir(std::optional<std::string>) override {
    co_return Err(SmbError(SmbError::NotADirectory));
  }

 protected:
  SmbTask<void> on_close() override {
    notes_->add(name_ + " closed");
    if (close_fails_) co_return Err(SmbError(SmbError::Io));
    co_return SmbResult<void>{};
  }
  // As the default does, the close with its answer ignored; noted first, so a test tells a
  // teardown from a client's CLOSE.
  asio::awaitable<void> on_close_on_teardown() override {
    notes_->add(name_ + " torn down");
    (void)co_await on_close();
  }

 private:
  std::string name_;
  bool close_fails_;
  std::shared_ptr<HandleNotes> notes_;
};

}  // namespace pelk::smb::testing

// CountingBackend: a share backend that passes every operation to another and counts the ends of
// tree connects (tree_gone), for tests of when trees go. Thread-safe as its inner backend is.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include "smb/server/backend/share_backend.h"

namespace pelk::smb::testing {

class CountingBackend final : public ShareBackend {
 public:
  explicit CountingBackend(std::shared_ptr<ShareBackend> inner) : inner_(std::move(inner)) {}

  size_t trees_gone() const { return trees_gone_.load(); }

  SmbTask<std::unique_ptr<Handle>> open(SmbPath path, OpenOptions options) override {
    return inner_->open(std::move(path), options);
  }
  SmbTask<void> unlink(SmbPath path) override { return inner_->unlink(std::move(path)); }
  void tree_gone() override {
    trees_gone_++;
    inner_->tree_gone();
  }
  void request_began() override { inner_->request_began(); }
  void request_ended() override { inner_->request_ended(); }
  OptionalSmbTask<void> unlink_id(uint64_t identity, uint64_t opened_at) override {
    return inner_->unlink_id(identity, opened_at);
  }
  SmbTask<void> rename(SmbPath from, SmbPath to, bool replace_if_exists) override {
    return inner_->rename(std::move(from), std::move(to), replace_if_exists);
  }
  OptionalSmbTask<void> can_unlink_id(uint64_t identity) override { return inner_->can_unlink_id(identity); }
  OptionalSmbTask<void> rename_id(uint64_t identity, SmbPath to, bool replace_if_exists) override {
    return inner_->rename_id(identity, std::move(to), replace_if_exists);
  }
  uint32_t capabilities() const override { return inner_->capabilities(); }
  asio::awaitable<std::optional<FreeSpace>> free_space() override { return inner_->free_space(); }

 private:
  std::shared_ptr<ShareBackend> inner_;
  std::atomic<size_t> trees_gone_{0};
};

}  // namespace pelk::smb::testing

// ForwardingBackend and ForwardingHandle: a share backend and a handle that pass every operation
// to another, for test doubles that change one or two answers and keep the rest real. Derive and
// override what the test changes. Thread-safe as the inner backend and handle are.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "smb/server/backend/share_backend.h"

namespace pelk::smb::testing {

// Each method returns the inner handle's task as it is, without awaiting it. The inner handle
// knows nothing of the wrapper, so calls it makes on itself do not pass through a derived class's
// overrides.
class ForwardingHandle : public Handle {
 public:
  // Takes ownership. The handle must not be null, since the methods use it without a check.
  explicit ForwardingHandle(std::unique_ptr<Handle> inner) : inner_(std::move(inner)) {}

  SmbTask<Bytes> read(uint64_t offset, uint32_t length) override { return inner_->read(offset, length); }
  SmbTask<uint32_t> write(uint64_t offset, std::span<const uint8_t> bytes) override {
    return inner_->write(offset, bytes);
  }
  // Goes straight to the inner write_owned, not through write() above, so a double that changes
  // writes has to override both.
  SmbTask<uint32_t> write_owned(uint64_t offset, Bytes bytes) override {
    return inner_->write_owned(offset, std::move(bytes));
  }
  SmbTask<void> flush() override { return inner_->flush(); }
  SmbTask<DirEntry> stat() override { return inner_->stat(); }
  SmbTask<void> set_times(FileTimes times) override { return inner_->set_times(times); }
  SmbTask<void> truncate(uint64_t end_of_file) override { return inner_->truncate(end_of_file); }
  SmbTask<std::vector<DirEntry>> list_dir(std::optional<std::string> pattern) override {
    return inner_->list_dir(std::move(pattern));
  }
  SmbTask<PipeAnswer> transceive(uint64_t offset, Bytes input, uint32_t max_output) override {
    return inner_->transceive(offset, std::move(input), max_output);
  }
  SmbTask<std::vector<StreamInfo>> list_streams() override { return inner_->list_streams(); }
  std::optional<uint64_t> identity() const override { return inner_->identity(); }
  uint64_t opened_at() const override { return inner_->opened_at(); }
  SmbResult<void> may_delete() const override { return inner_->may_delete(); }
  SmbResult<void> may_rename(const SmbPath& target) const override { return inner_->may_rename(target); }
  // An empty optional from the inner handle is passed on, so an unsupported copy still looks
  // unsupported.
  OptionalSmbTask<uint64_t> copy_from(uint64_t source) override { return inner_->copy_from(source); }

 protected:
  // Moves the inner handle away, leaving inner_ null, so no other method may be called afterwards.
  // An override should end by calling this one; otherwise the inner handle is just destroyed along
  // with the wrapper, without being closed.
  SmbTask<void> on_close() override { return Handle::close(std::move(inner_)); }
  // Kept apart from on_close so that the inner handle, too, is closed by the teardown route.
  asio::awaitable<void> on_close_on_teardown() override { return Handle::close_on_teardown(std::move(inner_)); }

  std::unique_ptr<Handle> inner_;
};

// Handles come back from open() unwrapped. A test that wants to change a handle's answers
// overrides open() and wraps the result in a class derived from ForwardingHandle.
class ForwardingBackend : public ShareBackend {
 public:
  explicit ForwardingBackend(std::shared_ptr<ShareBackend> inner) : inner_(std::move(inner)) {}

  SmbTask<std::unique_ptr<Handle>> open(SmbPath path, OpenOptions options) override {
    return inner_->open(std::move(path), options);
  }
  SmbTask<void> unlink(SmbPath path) override { return inner_->unlink(std::move(path)); }
  void tree_gone() override { inner_->tree_gone(); }
  void request_began() override { inner_->request_began(); }
  void request_ended() override { inner_->request_ended(); }
  // Separate from unlink(): overriding only the version by path leaves deletes by identity going
  // to the inner backend. The same holds for rename() and rename_id().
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

 protected:
  // Shared, so a test can keep its own pointer to the real backend and look at it behind the
  // wrapper.
  std::shared_ptr<ShareBackend> inner_;
};

}  // namespace pelk::smb::testing

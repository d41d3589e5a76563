// CountingBackend: a share backend that serves nothing (every open and change answers
// NotSupported) and counts every call the server makes of it, for tests that must show a request
// never reached storage. Thread-safe: the count is atomic.
#pragma once

#include <atomic>
#include <cstddef>

#include "smb/server/backend/share_backend.h"

namespace pelk::smb::testing {

class CountingBackend final : public ShareBackend {
 public:
  SmbTask<std::unique_ptr<Handle>> open(SmbPath, OpenOptions) override;
  SmbTask<void> unlink(SmbPath) override;
  SmbTask<void> rename(SmbPath, SmbPath, bool) override;
  void tree_gone() override { ++calls_; }
  void request_began() override { ++calls_; }
  void request_ended() override { ++calls_; }
  uint32_t capabilities() const override { return 0; }

  size_t calls() const { return calls_.load(); }

 private:
  std::atomic<size_t> calls_{0};
};

}  // namespace pelk::smb::testing

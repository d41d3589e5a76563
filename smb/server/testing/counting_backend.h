// CountingBackend: a share backend that passes every operation to another and counts the ends of
// tree connects (tree_gone), for tests of when trees go. Thread-safe as its inner backend is.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include "smb/server/testing/forwarding_backend.h"

namespace pelk::smb::testing {

class CountingBackend final : public ForwardingBackend {
 public:
  explicit CountingBackend(std::shared_ptr<ShareBackend> inner) : ForwardingBackend(std::move(inner)) {}

  size_t trees_gone() const { return trees_gone_.load(); }

  void tree_gone() override {
    trees_gone_++;
    inner_->tree_gone();
  }

 private:
  std::atomic<size_t> trees_gone_{0};
};

}  // namespace pelk::smb::testing

// BoundedCount: a server-wide count of things that each hold a permit (live connections, SESSION_SETUP
// exchanges not yet complete), refused past its limit. A permit gives its place back when it goes,
// however its holder ends, so a dropped connection can never leak a place.
//
// Thread-safety: any threads. Permits keep the count alive, so they may outlive its owner.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

namespace pelk::smb {

class BoundedCount {
 public:
  class Permit {
   public:
    Permit(Permit&& other) noexcept : count_(std::move(other.count_)) {}
    Permit& operator=(Permit&& other) noexcept {
      if (this != &other) {
        give_back();
        count_ = std::move(other.count_);
      }
      return *this;
    }
    ~Permit() { give_back(); }

   private:
    friend class BoundedCount;
    explicit Permit(std::shared_ptr<std::atomic<size_t>> count) : count_(std::move(count)) {}
    void give_back() {
      if (count_) std::exchange(count_, nullptr)->fetch_sub(1, std::memory_order_acq_rel);
    }
    std::shared_ptr<std::atomic<size_t>> count_;
  };

  explicit BoundedCount(size_t limit) : limit_(limit) {}

  // A permit while fewer than the limit are out; none at the limit.
  std::optional<Permit> try_acquire() {
    size_t now = count_->load(std::memory_order_acquire);
    while (now < limit_) {
      if (count_->compare_exchange_weak(now, now + 1, std::memory_order_acq_rel)) return Permit(count_);
    }
    return std::nullopt;
  }
  // A permit while fewer than `ceiling` (at most the limit) are out.
  std::optional<Permit> try_acquire_below(size_t ceiling) {
    ceiling = ceiling < limit_ ? ceiling : limit_;
    size_t now = count_->load(std::memory_order_acquire);
    while (now < ceiling) {
      if (count_->compare_exchange_weak(now, now + 1, std::memory_order_acq_rel)) return Permit(count_);
    }
    return std::nullopt;
  }
  // A permit whatever the count: for a place taken while another is being given back (a
  // connection let in as the one it displaces is closed), so the count passes its limit only
  // until that place comes back.
  Permit acquire_over_limit() {
    count_->fetch_add(1, std::memory_order_acq_rel);
    return Permit(count_);
  }
  size_t current() const { return count_->load(std::memory_order_acquire); }
  size_t limit() const { return limit_; }

 private:
  const size_t limit_;
  std::shared_ptr<std::atomic<size_t>> count_ = std::make_shared<std::atomic<size_t>>(0);
};

}  // namespace pelk::smb

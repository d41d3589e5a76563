// PinSlots: the daemon-wide limit on pins fetching at once. Each fetching pin holds a slot, named
// by its drive's label, for as long as it fetches; a pin that finds every slot taken waits for one.
//
// Thread-safety: one mutex and a condition variable; the mutex is held only to take or give back
// a slot.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace pelk::pins {

class PinSlots {
 public:
  explicit PinSlots(size_t capacity = 2) : capacity_(capacity) {}

  // The slots every drive of this daemon shares, alive until the process ends.
  static PinSlots& daemon_wide();

  // A taken slot; given back when dropped.
  class Held {
   public:
    Held(PinSlots* slots, std::string label) : slots_(slots), label_(std::move(label)) {}
    Held(Held&& other) noexcept : slots_(other.slots_), label_(std::move(other.label_)) { other.slots_ = nullptr; }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Held& operator=(Held&&) = delete;
    ~Held();

   private:
    PinSlots* slots_;
    std::string label_;
  };

  // Waits while every slot is taken, then takes one for the drive.
  Held take(const std::string& label);
  // The labels of the pins fetching now, one entry per pin.
  std::vector<std::string> taken() const;

 private:
  void give_back(const std::string& label);

  const size_t capacity_;
  mutable std::mutex mu_;
  std::condition_variable freed_;
  std::vector<std::string> taken_;
};

}  // namespace pelk::pins

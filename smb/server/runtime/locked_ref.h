// LockedRef: a held lock and the value it guards, handed out by the locked-value wrappers
// (RwLocked, Locked, AsyncRwLocked, AsyncLocked). The value is reachable while the guard is held;
// unlock() lets go early, after which the value must not be touched.
#pragma once

#include <utility>

namespace pelk::smb {

template <class Guard, class T>
class LockedRef {
 public:
  LockedRef(Guard guard, T* value) : guard_(std::move(guard)), value_(value) {}

  T& operator*() const { return *value_; }
  T* operator->() const { return value_; }
  void unlock() { guard_.unlock(); }

 private:
  Guard guard_;
  T* value_;
};

}  // namespace pelk::smb

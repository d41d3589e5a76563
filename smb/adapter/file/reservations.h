// Reservations: what keeps a file to one writer on its share while a save of it is open. The share
// backend takes them when it opens a file for writing and hands their releases to the handle; the
// handle lets them go once another writer may open the file: when the save has been handed to a
// landing that the next writer's first write starts from, or when the scratch copy has ended.
//
// Thread-safety: one owner at a time (moved between the handle and the tasks that take its save
// over); the releases themselves may run on any thread.
#pragma once

#include <functional>
#include <vector>

namespace pelk::smb::adapter {

class Reservations {
 public:
  Reservations() = default;
  Reservations(Reservations&& other) noexcept;
  Reservations& operator=(Reservations&& other) noexcept;
  Reservations(const Reservations&) = delete;
  Reservations& operator=(const Reservations&) = delete;
  // Releases what is still held.
  ~Reservations() { release(); }

  // Holds one more; `release` lets it go.
  void add(std::function<void()> release);
  // Lets every one go, in the order they were taken; nothing the second time.
  void release();
  bool empty() const { return releases_.empty(); }

 private:
  std::vector<std::function<void()>> releases_;
};

}  // namespace pelk::smb::adapter

// AllocationWatch: while one lives, the largest block this test program asks operator new for is
// kept, so a test can show that a declared length never sized an allocation. The program's
// operator new and delete are replaced (allocation_watch.cc) for that.
#pragma once

#include <cstddef>

namespace pelk::smb {

class AllocationWatch {
 public:
  AllocationWatch();
  ~AllocationWatch();
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;

  size_t largest() const;
};

}  // namespace pelk::smb

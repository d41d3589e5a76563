// MappedBytes: a byte vector whose storage is mapped from the system for it alone and given back
// the moment it is freed. Pack bodies are up to 32 MiB each and made on a fresh thread per pack;
// from the general allocator they would sit in per-thread arenas after they are freed, so the
// process would hold several times the packs in flight. Mapped, it holds only those.
//
// Thread-safety: the allocator has no state.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace pelk::upload {

template <class T>
struct MappedAllocator {
  using value_type = T;

  MappedAllocator() = default;
  template <class U>
  MappedAllocator(const MappedAllocator<U>&) {}  // NOLINT(google-explicit-constructor)

  T* allocate(size_t n) {
    if (n == 0) n = 1;
    void* p = ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) {
    if (n == 0) n = 1;
    ::munmap(p, n * sizeof(T));
  }
  template <class U>
  bool operator==(const MappedAllocator<U>&) const {
    return true;
  }
};

using MappedBytes = std::vector<uint8_t, MappedAllocator<uint8_t>>;

}  // namespace pelk::upload

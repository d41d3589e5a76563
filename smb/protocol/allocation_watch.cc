/*
 * Replaces the program's global operator new to record the largest request while a watch lives;
 * all watches share the two atomics, and a new watch resets the maximum.
 */
#include "smb/protocol/allocation_watch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_watching{false};
std::atomic<size_t> g_largest{0};
}  // namespace

void* operator new(size_t n) {
  if (g_watching.load() && n > g_largest.load()) g_largest.store(n);
  // Zero becomes one byte because operator new must return a non-null pointer.
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace pelk::smb {

AllocationWatch::AllocationWatch() {
  g_largest = 0;
  g_watching = true;
}
AllocationWatch::~AllocationWatch() { g_watching = false; }
size_t AllocationWatch::largest() const { return g_largest.load(); }

}  // namespace pelk::smb

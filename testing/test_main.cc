// The main of every test binary: tests run with the heap settings the programs they test run with
// (see platform/heap.h), then GoogleTest's own flags and runner.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/heap.h"

int main(int argc, char** argv) {
  pelk::platform::keep_freed_memory_for_reuse();
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}

// A fixture whose suite shares one gateway stand-in, started in a temporary folder of its own with
// the GUI application the models need, and stopped before that folder goes. `Suite::kFolder` names
// the folder and `Suite::populate()` adds the suite's people and organisations; each case starts
// with no faults set and no requests recorded, then runs its `setUpCase()`.
// Thread-safety: the GUI thread of the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/account/testing/qt_loop.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::app::account::testing {

template <typename Suite>
class AtStandin : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    guiApp();
    running = new Running(Suite::kFolder);
    gateway = running->gateway.get();
    ASSERT_TRUE(gateway) << running->why;
    Suite::populate();
  }
  static void TearDownTestSuite() {
    delete running;
    running = nullptr;
    gateway = nullptr;
  }

 protected:
  void SetUp() override {
    ASSERT_TRUE(gateway);
    gateway->clear_faults();
    gateway->forget_requests();
    setUpCase();
  }
  virtual void setUpCase() {}

  static inline standin::Standin* gateway = nullptr;

 private:
  struct Running {
    explicit Running(const std::string& folder) : dir(folder) { gateway = standin::Standin::start_in(dir.path(), &why); }
    pelk::testing::TempDir dir;
    std::string why;  // why the stand-in did not start
    std::unique_ptr<standin::Standin> gateway;
  };
  static inline Running* running = nullptr;
};

}  // namespace pelk::app::account::testing

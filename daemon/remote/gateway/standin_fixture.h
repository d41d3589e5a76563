// A test fixture with a gateway stand-in on loopback (its state in a temporary folder) and a
// gateway client pointed at it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "daemon/remote/gateway/gateway.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::gateway {

struct StandinFixture : ::testing::Test {
  void SetUp() override {
    standin::Options opt;
    opt.db_path = dir.join("gateway.db");
    std::string why;
    s = standin::Standin::start(opt, &why);
    ASSERT_TRUE(s) << why;
    auto g = Gateway::create(s->base(), "test-token");
    ASSERT_TRUE(g.ok());
    gw.emplace(std::move(g).value());
  }
  testing::TempDir dir;
  std::unique_ptr<standin::Standin> s;
  std::optional<Gateway> gw;
};

}  // namespace pelk::gateway

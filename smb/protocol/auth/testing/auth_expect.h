// What the logon and signing tests share: bytes written as hex, and the text of a failure.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/crypto.h"
#include "smb/protocol/proto_error.h"

namespace pelk::smb::testing {

inline platform::Bytes hex(std::string_view h) {
  platform::Bytes out;
  EXPECT_TRUE(platform::from_hex(h, out)) << h;
  return out;
}

// The fixed text of an Auth or Crypto failure; any other case shows as itself, so a test that
// expects a text fails visibly.
inline std::string failure_text(const ProtoError& e) {
  if (auto* a = e.as<ProtoError::Auth>()) return a->text;
  if (auto* c = e.as<ProtoError::Crypto>()) return c->text;
  return "(" + e.display() + ")";
}

}  // namespace pelk::smb::testing

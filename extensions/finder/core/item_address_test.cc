// The addresses of the file manager's URIs, and back.
#include "extensions/finder/core/item_address.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelk::finder {
namespace {

// Each row pairs a URI with its expected address, where std::nullopt means the URI must be
// refused. The accepted rows cover escapes decoded inside a path part, the localhost host, the
// dropped trailing slash and an smb root with no path at all.
TEST(ItemAddress, FromTheFileManagersUris) {
  struct Case {
    const char* uri;
    std::optional<std::string> address;
  };
  const std::vector<Case> cases = {
      {"file:///run/user/0/pelk/x/Day%20one.mov", "/run/user/0/pelk/x/Day one.mov"},
      {"file://localhost/a/b", "/a/b"},
      {"file:///a/folder/", "/a/folder"},
      {"file:///a/caf%C3%A9", "/a/caf\xC3\xA9"},
      {"smb://127.0.0.1:14459/Films/Cut%201/a%23b.mov", "smb://127.0.0.1:14459/Films/Cut 1/a#b.mov"},
      {"smb://127.0.0.1:14459/Films/", "smb://127.0.0.1:14459/Films"},
      {"smb://127.0.0.1:14459", "smb://127.0.0.1:14459"},
      {"file://nas/a/b", std::nullopt},        // another computer's file
      {"file:///a/b%2Fc", std::nullopt},       // one name cannot be two
      {"file:///a/b%00", std::nullopt},
      {"file:///a/%zz", std::nullopt},
      {"sftp://host/a", std::nullopt},
      {"trash:///a", std::nullopt},
  };
  // The URI is streamed into the failure message because the loop runs every row through one
  // assertion.
  for (const Case& c : cases) EXPECT_EQ(addressOfUri(c.uri), c.address) << c.uri;
}

// The round trip alone would not show how the URI is spelled, so the two literal comparisons at
// the end fix the space as %20 and the smb host and port as unescaped.
TEST(ItemAddress, BackToAUri) {
  for (const char* address : {"/run/user/0/pelk/x/Day one.mov", "/a/caf\xC3\xA9/50% #1",
                              "smb://127.0.0.1:14459/Films/Cut 1/a#b.mov"}) {
    EXPECT_EQ(addressOfUri(uriOfAddress(address)), address) << address;
  }
  EXPECT_EQ(uriOfAddress("/a/b c"), "file:///a/b%20c");
  EXPECT_EQ(uriOfAddress("smb://127.0.0.1:14459/Films/a b"), "smb://127.0.0.1:14459/Films/a%20b");
}

}  // namespace
}  // namespace pelk::finder

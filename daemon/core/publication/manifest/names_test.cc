// The object keys and associated data of per-file manifests.
#include "daemon/core/publication/manifest/names.h"

#include <gtest/gtest.h>

#include <string>

namespace pelk::manifest {
namespace {

// Prefixes that differ only in their outer slashes must give the same folder, while the slash
// inside a/b stays.
TEST(ManifestNames, KeysJoinTheTrimmedPrefix) {
  const cipher::Cipher cipher(cipher::Key{4});
  const std::string ns = cipher.snapshot_namespace();
  ASSERT_EQ(ns.size(), 32u);
  struct Case {
    std::string prefix;
    std::string folder;
  } cases[] = {
      {"", "manifests/" + ns + "/"},
      {"/", "manifests/" + ns + "/"},
      {"///", "manifests/" + ns + "/"},
      {"drv/", "drv/manifests/" + ns + "/"},
      {"//a/b//", "a/b/manifests/" + ns + "/"},
      {"a/b", "a/b/manifests/" + ns + "/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(folder(c.prefix, cipher), c.folder) << c.prefix;
    // 26 is 1a in hex, padded with zeros to 16 digits.
    EXPECT_EQ(key(c.prefix, cipher, 26), c.folder + "000000000000001a") << c.prefix;
  }
  // An id that fills all 16 digits shows their order, most significant first.
  EXPECT_EQ(key("drv/", cipher, 0x0123456789abcdef), "drv/manifests/" + ns + "/0123456789abcdef");
  EXPECT_EQ(aad(cipher, 26), ns + "/000000000000001a");
  EXPECT_NE(aad(cipher::Cipher(cipher::Key{5}), 26), aad(cipher, 26)) << "the namespace is the drive key's";

  EXPECT_EQ(join("", "x/y"), "x/y");
  EXPECT_EQ(join("/p/", "x/y"), "p/x/y");
  // An empty relative name still gets the slash; it is an empty prefix that drops it.
  EXPECT_EQ(join("p", ""), "p/");
}

}  // namespace
}  // namespace pelk::manifest

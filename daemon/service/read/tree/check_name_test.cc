/*
 * Runs check_name over two tables: names it must refuse, with the exact error text, and names it
 * must accept. The length limit is held from both sides, with 255 bytes accepted and 256 refused.
 */
#include "daemon/service/read/tree/check_name.h"

#include <gtest/gtest.h>

#include <string>

namespace pelk::tree {
namespace {

TEST(CheckName, RefusesWhatNoItemMayBeCalledAndShowsItExactly) {
  struct Case {
    // A std::string keeps the NUL case whole, since it is built with an explicit length of 3.
    std::string name;
    std::string error;
  };
  const Case cases[] = {
      {"", "bad name \"\""},
      {"/", "bad name \"/\""},
      {"a/b", "bad name \"a/b\""},
      {std::string("a\0b", 3), "bad name \"a\\0b\""},
      {std::string(256, 'x'), "bad name \"" + std::string(256, 'x') + "\""},
      {"\"q\\\n/", "bad name \"\\\"q\\\\\\n/\""},
      {".", "\".\": not one path component"},
      {"..", "\"..\": not one path component"},
  };
  for (const Case& c : cases) {
    auto r = check_name(c.name);
    // ASSERT leaves the test here if a name is accepted, so error() is never read from a success.
    ASSERT_FALSE(r.ok()) << c.error;
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(CheckName, AcceptsOneTo255BytesOfAnythingElse) {
  for (const std::string& name : {std::string("a"), std::string(255, 'x'), std::string(".eject-probe-1"),
                                  std::string("caf\xc3\xa9 \\ \"x\""), std::string("..."),
                                  std::string(".hidden")}) {
    EXPECT_TRUE(check_name(name).ok()) << name;
  }
}

}  // namespace
}  // namespace pelk::tree

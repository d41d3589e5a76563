// Programs found by name on a PATH-style list, as the notice clicks and the browser sign-in start
// them: the first executable wins, a file that cannot run is passed over, and an empty entry never
// means the current folder.
#include "platform/desktop/program_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::desktop {
namespace {

TEST(FindProgram, ByNameOnTheSearchPath) {
  pelk::testing::TempDir root("program-path");
  const std::string a = root.join("a"), b = root.join("b"), here = root.join("here");
  for (const auto& d : {a, b, here}) ASSERT_EQ(::mkdir(d.c_str(), 0700), 0);
  ASSERT_TRUE(platform::replace_file(a + "/plain", "#!/bin/sh\n", 0644).ok());  // not executable
  ASSERT_TRUE(platform::replace_file(b + "/plain", "#!/bin/sh\n", 0755).ok());
  ASSERT_TRUE(platform::replace_file(a + "/both", "#!/bin/sh\n", 0755).ok());
  ASSERT_TRUE(platform::replace_file(b + "/both", "#!/bin/sh\n", 0755).ok());
  ASSERT_TRUE(platform::replace_file(here + "/local", "#!/bin/sh\n", 0755).ok());

  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(here.c_str()), 0);
  struct Case {
    std::string program, search;
    std::optional<std::string> found;
  } cases[] = {
      {"both", a + ":" + b, a + "/both"},           // the first folder wins
      {"plain", a + ":" + b, b + "/plain"},         // a file that cannot run is passed over
      {"missing", a + ":" + b, std::nullopt},
      {"local", "::" + a + ":", std::nullopt},      // empty entries are not the current folder
      {"/bin/sh", "", std::string("/bin/sh")},      // a path stands as it is
      {"", a, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(findProgram(c.program, c.search), c.found) << c.program << " in " << c.search;
  ASSERT_EQ(::chdir(previous), 0);
}

}  // namespace
}  // namespace pelk::desktop

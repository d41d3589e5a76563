/*
 * Runs openInBrowser against small shell scripts written into a temporary directory, which record
 * what they were started with. The fixture writes each script as an executable file and reads back
 * what it left behind. A successful start, several failures and the lookup by openerPath are
 * checked.
 */
#include "app/account/browser_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::app::account {
namespace {

class Opener : public ::testing::Test {
 protected:
  // An opener program of the test's that records the arguments it was given.
  std::string program(const std::string& name, const std::string& body) {
    const std::string path = dir.join(name);
    EXPECT_TRUE(platform::replace_file(path, "#!/bin/sh\n" + body + "\n", 0700).ok());
    return path;
  }
  std::string recorded(const std::string& name) {
    auto text = platform::read_file(dir.join(name));
    return text.ok() ? *text : "(nothing)";
  }
  pelk::testing::TempDir dir{"opener"};
};

TEST_F(Opener, TheUrlIsTheOneArgumentAndNoShellReadsIt) {
  const std::string url = "https://id.example.test/authorize?a=1&b=$(touch " + dir.join("ran") + ")&c=`id`;x y";
  // printf '%s' adds no newline, so the recorded text can be compared with the URL byte for byte.
  const BrowserOpener opener{program("open", "printf '%s' \"$#\" > " + dir.join("count") + "; printf '%s' \"$1\" > " +
                                                 dir.join("url"))};
  EXPECT_TRUE(openInBrowser(url, opener));
  EXPECT_EQ(recorded("count"), "1");
  EXPECT_EQ(recorded("url"), url);
  // The URL carries a touch command; had a shell expanded it, this file would exist and stat would
  // return 0.
  struct stat st {};
  EXPECT_NE(::stat(dir.join("ran").c_str(), &st), 0);
}

TEST_F(Opener, WouldNotOpen) {
  // The script does start but exits with 3, which counts as not opened.
  EXPECT_FALSE(openInBrowser("https://x.test/", {program("refuses", "exit 3")}));
  EXPECT_FALSE(openInBrowser("https://x.test/", {dir.join("missing")}));
  EXPECT_FALSE(openInBrowser("https://x.test/", {"pelk-no-such-opener"}));
  EXPECT_FALSE(openInBrowser("https://x.test/", {""}));
  // A name is looked for on PATH.
  const auto sh = openerPath("sh");
  ASSERT_TRUE(sh);
  EXPECT_EQ(sh->back(), 'h');
  EXPECT_NE(sh->find('/'), std::string::npos);
  EXPECT_EQ(BrowserOpener{}.program, "xdg-open");
}

}  // namespace
}  // namespace pelk::app::account

// The file manager's module loaded as the file manager loads it (fm-host), starting pelk-finder's
// stand-in, the real host over a folder standing for a drive: the roots arrive and make the file
// manager ask again, a folder's files get their emblems, a change pelk-finder's poll finds
// invalidates the item once and its refresh is not forwarded, observing follows the live infos,
// and a pelk-finder that is killed is started again by a later request.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include "extensions/finder/testing/fm_host/fm_host.h"
}

namespace {

struct Folder {
  std::string path;
  Folder() {
    char name[] = "/tmp/fm-host-XXXXXX";
    path = ::mkdtemp(name);
  }
  ~Folder() { std::system(("rm -rf '" + path + "'").c_str()); }
};

void put(const std::string& path, const std::string& text) { std::ofstream(path) << text << "\n"; }

std::vector<std::string> linesOf(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

size_t count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// Runs the file manager's main context until `holds`, within a bound no machine reaches.
template <typename Condition>
bool until(Condition holds) {
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > bound) return false;
    g_main_context_iteration(nullptr, FALSE);
    ::usleep(1000);
  }
  return true;
}

TEST(FileManagerModule, BadgesADrivesFilesThroughPelkFinder) {
  Folder top, drive;
  const std::string root = drive.path + "/0123456789abcdefghjkmnpqrs";
  ASSERT_EQ(::mkdir(root.c_str(), 0700), 0);
  put(root + "/a.txt", "cached");
  put(root + "/b.txt", "cloud");
  const std::string heard = top.path + "/heard";
  ::setenv("PELK_STANDIN_ROOT", root.c_str(), 1);
  ::setenv("PELK_STANDIN_HEARD", heard.c_str(), 1);

  char* error = nullptr;
  FmHost* host = fm_host_load(PELK_MODULE_PATH, &error);
  ASSERT_NE(host, nullptr) << error;
  const std::string rootUri = "file://" + root;
  FmFile* a = fm_file_new((rootUri + "/a.txt").c_str(), rootUri.c_str());
  FmFile* b = fm_file_new((rootUri + "/b.txt").c_str(), rootUri.c_str());
  FmFile* outside = fm_file_new(("file://" + top.path + "/elsewhere.txt").c_str(), ("file://" + top.path).c_str());
  // The file manager asks about the folder it shows too: a drive's top, which carries no badge.
  FmFile* shown = fm_file_new(rootUri.c_str(), ("file://" + drive.path).c_str());

  // The first ask starts pelk-finder; nothing is known yet, so nothing is shown or forwarded.
  EXPECT_EQ(fm_host_ask(host, a), 1u);
  EXPECT_STREQ(fm_file_emblems(a), "");
  fm_host_ask(host, b);
  fm_host_ask(host, outside);
  fm_host_ask(host, shown);
  // The roots make the file manager ask again about the items under them, and only those.
  ASSERT_TRUE(until([&] { return fm_file_invalidations(a) == 1 && fm_file_invalidations(b) == 1; }));
  EXPECT_EQ(fm_file_invalidations(outside), 0u);
  EXPECT_EQ(fm_file_invalidations(shown), 0u);
  fm_host_ask(host, a);
  fm_host_ask(host, b);
  // pelk-finder's badges invalidate each item once more; the asks they cause are answered.
  ASSERT_TRUE(until([&] { return fm_file_invalidations(a) == 2 && fm_file_invalidations(b) == 2; }));
  fm_host_ask(host, a);
  fm_host_ask(host, b);
  EXPECT_STREQ(fm_file_emblems(a), "pelk-cached");
  EXPECT_STREQ(fm_file_emblems(b), "pelk-cloud");
  auto lines = linesOf(heard);
  EXPECT_EQ(count(lines, "begin\t" + rootUri), 1u);
  // Each item was forwarded once: the refresh the module's own invalidation caused was not.
  EXPECT_EQ(count(lines, "request\t" + rootUri + "/a.txt"), 1u);
  EXPECT_EQ(count(lines, "request\t" + rootUri + "/b.txt"), 1u);
  for (const std::string& line : lines) EXPECT_EQ(line.find("elsewhere"), std::string::npos) << line;
  EXPECT_EQ(count(lines, "request\t" + rootUri), 0u);

  // Another computer's change: pelk-finder's 2 s poll of the shown folder finds it.
  put(root + "/b.txt", "pinned");
  ASSERT_TRUE(until([&] { return fm_file_invalidations(b) == 3; }));
  fm_host_ask(host, b);
  EXPECT_STREQ(fm_file_emblems(b), "pelk-pinned");
  EXPECT_EQ(count(linesOf(heard), "request\t" + rootUri + "/b.txt"), 1u);
  EXPECT_EQ(fm_file_invalidations(a), 2u);

  // pelk-finder killed: the module starts it again at a later request (5 s after the last start at
  // the soonest), and the new one hears of the folder on screen.
  const std::string firstPid = linesOf(heard).front().substr(4);
  ASSERT_EQ(::kill(std::stoi(firstPid), SIGKILL), 0);
  ASSERT_TRUE(until([&] {
    fm_host_ask(host, a);
    return count(linesOf(heard), "begin\t" + rootUri) == 2;
  }));
  EXPECT_STREQ(fm_file_emblems(a), "pelk-cached");  // answered from what the module remembers

  // The folder's last live child info goes: pelk-finder hears the file manager left the folder.
  g_object_unref(a);
  EXPECT_EQ(count(linesOf(heard), "end\t" + rootUri), 0u);
  g_object_unref(b);
  ASSERT_TRUE(until([&] { return count(linesOf(heard), "end\t" + rootUri) == 1; }));
  g_object_unref(outside);
  g_object_unref(shown);
  fm_host_shutdown(host);
}

}  // namespace

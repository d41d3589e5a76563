// The file manager's module loaded as the file manager loads it (fm-host), starting pelk-finder's
// stand-in, the real host over a folder standing for a drive: the roots arrive and make the file
// manager ask again, a folder's files get their emblems, a change pelk-finder's poll finds
// invalidates the item once and its refresh is not forwarded, observing follows the live infos,
// and a pelk-finder that is killed is started again by a later request. The menu of a drive's file is
// a PELK DRIVE item whose submenu carries pelk-finder's entries, none for other items or a folder's
// background, and a chosen entry goes back with its selection.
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

// The file manager loads a module once per process, so the tests share one, over one drive.
struct Loaded {
  Folder top, drive;
  std::string root = drive.path + "/0123456789abcdefghjkmnpqrs";
  std::string heard = top.path + "/heard";
  FmHost* host = nullptr;
  std::string error;
  Loaded() {
    ::mkdir(root.c_str(), 0700);
    ::setenv("PELK_STANDIN_ROOT", root.c_str(), 1);
    ::setenv("PELK_STANDIN_HEARD", heard.c_str(), 1);
    char* why = nullptr;
    host = fm_host_load(PELK_MODULE_PATH, &why);
    if (why) error = why;
  }
  ~Loaded() {
    if (host) fm_host_shutdown(host);
  }
};
Loaded& loaded() {
  static Loaded* one = new Loaded;
  return *one;
}
class ModuleEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { delete &loaded(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ModuleEnvironment);

TEST(FileManagerModule, BadgesADrivesFilesThroughPelkFinder) {
  Loaded& l = loaded();
  ASSERT_NE(l.host, nullptr) << l.error;
  const std::string& root = l.root;
  const std::string& heard = l.heard;
  Folder& top = l.top;
  Folder& drive = l.drive;
  FmHost* host = l.host;
  put(root + "/a.txt", "cached");
  put(root + "/b.txt", "cloud");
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
}

struct Entry {
  std::string label;
  bool sensitive;
  std::vector<Entry> below;
};

std::vector<Entry> entriesOf(GList* items) {
  std::vector<Entry> out;
  for (GList* i = items; i != nullptr; i = i->next) {
    char* label = nullptr;
    gboolean sensitive = FALSE;
    NautilusMenu* menu = nullptr;
    g_object_get(i->data, "label", &label, "sensitive", &sensitive, "menu", &menu, nullptr);
    Entry e{label ? label : "", sensitive != FALSE, {}};
    g_free(label);
    if (menu != nullptr) {
      GList* below = nautilus_menu_get_items(menu);
      e.below = entriesOf(below);
      nautilus_menu_item_list_free(below);
      g_object_unref(menu);
    }
    out.push_back(std::move(e));
  }
  return out;
}

NautilusMenuItem* findEntry(GList* items, const std::string& label) {
  for (GList* i = items; i != nullptr; i = i->next) {
    char* text = nullptr;
    NautilusMenu* menu = nullptr;
    g_object_get(i->data, "label", &text, "menu", &menu, nullptr);
    const bool match = text != nullptr && label == text;
    g_free(text);
    if (match) {
      if (menu) g_object_unref(menu);
      return NAUTILUS_MENU_ITEM(i->data);
    }
    if (menu != nullptr) {
      GList* below = nautilus_menu_get_items(menu);
      NautilusMenuItem* found = findEntry(below, label);
      if (found) g_object_ref(found);
      nautilus_menu_item_list_free(below);
      g_object_unref(menu);
      if (found) {
        g_object_unref(found);  // the submenu still holds it
        return found;
      }
    }
  }
  return nullptr;
}

TEST(FileManagerModule, TheDrivesMenuComesFromPelkFinder) {
  Loaded& l = loaded();
  ASSERT_NE(l.host, nullptr) << l.error;
  const std::string& root = l.root;
  const std::string& heard = l.heard;
  Folder& top = l.top;
  Folder& drive = l.drive;
  FmHost* host = l.host;
  put(root + "/c.txt", "cached");
  const std::string rootUri = "file://" + root;
  FmFile* a = fm_file_new((rootUri + "/c.txt").c_str(), rootUri.c_str());
  FmFile* outside = fm_file_new(("file://" + top.path + "/elsewhere.txt").c_str(), ("file://" + top.path).c_str());
  FmFile* shown = fm_file_new(rootUri.c_str(), ("file://" + drive.path).c_str());
  // pelk-finder (started again if an earlier test ended it) names the roots before it answers.
  ASSERT_TRUE(until([&] {
    fm_host_ask(host, a);
    return fm_file_invalidations(a) >= 1;
  }));

  GList* selection = g_list_append(nullptr, a);
  GList* items = fm_host_file_items(host, selection);
  const auto entries = entriesOf(items);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].label, "PELK DRIVE");
  ASSERT_EQ(entries[0].below.size(), 3u);
  EXPECT_EQ(entries[0].below[0].label, "On this device (7 bytes)");
  EXPECT_FALSE(entries[0].below[0].sensitive);
  EXPECT_EQ(entries[0].below[1].label, "Keep offline (7 bytes)");
  EXPECT_TRUE(entries[0].below[1].sensitive);
  EXPECT_EQ(entries[0].below[2].label, "Versions\u2026");

  NautilusMenuItem* keep = findEntry(items, "Keep offline (7 bytes)");
  ASSERT_NE(keep, nullptr);
  nautilus_menu_item_activate(keep);
  ASSERT_TRUE(until([&] { return count(linesOf(heard), "activate\tkeepOffline\t" + rootUri + "/c.txt") == 1; }));
  nautilus_menu_item_list_free(items);
  g_list_free(selection);

  // Items outside every drive, and a folder's background, get nothing, and pelk-finder is not asked.
  GList* elsewhere = g_list_append(nullptr, outside);
  EXPECT_EQ(fm_host_file_items(host, elsewhere), nullptr);
  g_list_free(elsewhere);
  EXPECT_EQ(fm_host_background_items(host, shown), nullptr);
  size_t menus = 0;
  for (const std::string& line : linesOf(heard)) menus += line.starts_with("menu\t") ? 1 : 0;
  EXPECT_EQ(menus, 1u);

  g_object_unref(a);
  g_object_unref(outside);
  g_object_unref(shown);
}

}  // namespace

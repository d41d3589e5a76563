// The item menu of folders and files in each state, the confirmation of "Make online only…" and
// the drive menu.
#include <gtest/gtest.h>

#include "app/views/main-window/model/context_menus.h"
#include "app/models/items/testing/testing_items.h"

namespace pelk::app::views {
namespace {

using testing::fileItem;
using testing::folderItem;

// The ids in menu order, for tests where only the presence and order of entries matter.
std::vector<std::string> ids(const std::vector<MenuEntry>& entries) {
  std::vector<std::string> out;
  for (const MenuEntry& e : entries) out.push_back(e.id);
  return out;
}

// The reference points into the vector passed in. With a temporary menu it is valid only until the
// end of the full expression, so read the field at once, as the shortcut check in AFolder does. A
// missing id records a failure and yields a blank entry, so the test carries on.
const MenuEntry& entry(const std::vector<MenuEntry>& entries, const std::string& id) {
  for (const MenuEntry& e : entries) {
    if (e.id == id) return e;
  }
  ADD_FAILURE() << "no entry " << id;
  static const MenuEntry none;
  return none;
}

// What each verb was run with, by name.
struct Recorder {
  std::vector<std::string> runs;
  MWItemVerbs verbs(bool withReveal = true, bool shareSoon = false) {
    MWItemVerbs v;
    // The closures hold a pointer to this Recorder, so it must outlive the verbs and the menus
    // built from them. The label is kept as a bare pointer, which is fine for the string literals
    // passed here.
    const auto record = [this](const char* what) {
      return [this, what](const MWItem& item) { runs.push_back(std::string(what) + " " + item.name); };
    };
    v.open = record("open");
    v.details = record("details");
    // Left empty otherwise, which is what makes the menu disable "Show in Files".
    if (withReveal) v.reveal = record("reveal");
    v.keepOffline = record("keep");
    v.onlineOnly = record("online");
    v.share = record("share");
    v.shareSoon = shareSoon;
    v.versions = record("versions");
    return v;
  }
};

// One expected row. The kind, the shortcut and the destructive flag have no column because
// expectMenu derives them from the id or expects a fixed value.
struct Entry {
  const char* id;
  const char* title;
  const char* symbol;  // "" for none
  bool enabled;
};

void expectMenu(const std::vector<MenuEntry>& menu, const std::vector<Entry>& expected, const std::string& what) {
  // Stops the helper on a size mismatch, so the loop never indexes past the shorter list.
  // ASSERT_EQ returns from this function only; the calling test goes on.
  ASSERT_EQ(menu.size(), expected.size()) << what;
  for (size_t i = 0; i < menu.size(); ++i) {
    EXPECT_EQ(menu[i].id, expected[i].id) << what;
    EXPECT_EQ(menu[i].title, expected[i].title) << what << " " << expected[i].id;
    // An entry without a symbol holds an empty optional, which matches "" in the table.
    EXPECT_EQ(menu[i].symbol.value_or(""), expected[i].symbol) << what << " " << expected[i].id;
    EXPECT_EQ(menu[i].enabled, expected[i].enabled) << what << " " << expected[i].id;
    EXPECT_FALSE(menu[i].destructive);
    // Return belongs to "open" alone. A drive menu has no such entry, so there this demands that
    // no entry has a shortcut.
    EXPECT_EQ(menu[i].shortcut.has_value(), menu[i].id == "open") << what << " " << expected[i].id;
    // Ties the naming rule to the kind: an id starts with '-' exactly when the entry is a divider.
    EXPECT_EQ(menu[i].kind == MenuEntry::Kind::divider, menu[i].id[0] == '-');
  }
}

// With no host the continuation runs immediately, so menus can be tested without answering a
// question.
const MenuConfirm kAtOnce = confirmThrough(nullptr);

TEST(ItemMenu, AFolder) {
  Recorder r;
  MWItem folder = folderItem(1, "Dailies");
  // This badge disables "Play", "Keep offline" and "Make online only…" for a file, but a folder
  // keeps all of its entries enabled. No state entry is expected, as the residency is unknown.
  folder.badge = Badge::remoteUpload;
  expectMenu(itemMenuEntries(folder, r.verbs(), kAtOnce),
             {{"open", "Open", "folder", true},
              {"reveal", "Show in Files", "macwindow", true},
              {"-residency", "", "", true},
              {"keep", "Keep offline", "checkmark.circle", true},
              {"online", "Make online only\u2026", "cloud", true},
              {"-send", "", "", true},
              {"share", "Share\u2026", "square.and.arrow.up", true}},
             "a folder whose residency is unknown");
  EXPECT_EQ(entry(itemMenuEntries(folder, r.verbs(), kAtOnce), "open").shortcut, std::string("Return"));
  // With the residency known, the badge starts to count: the state entry appears and "Keep
  // offline" goes off.
  folder.residencyUnknown = false;
  folder.badge = Badge::keptOffline;
  const auto known = itemMenuEntries(folder, r.verbs(), kAtOnce);
  EXPECT_EQ(ids(known), (std::vector<std::string>{"open", "reveal", "-residency", "state", "keep", "online", "-send",
                                                  "share"}));
  EXPECT_EQ(entry(known, "state").title, "Kept offline");
  EXPECT_EQ(entry(known, "state").symbol, std::string("checkmark.circle"));
  EXPECT_FALSE(entry(known, "state").enabled);
  EXPECT_FALSE(entry(known, "keep").enabled);
}

// A video still uploading elsewhere leaves only details, reveal and share enabled. The video kind
// also changes the first entry to "Play" with the play symbol, where the PDF below gets "Open".
TEST(ItemMenu, FilesInEachState) {
  Recorder r;
  MWItem remote = fileItem(2, "A001.mov", Badge::remoteUpload);
  remote.uploadingFrom = "Studio";
  expectMenu(itemMenuEntries(remote, r.verbs(), kAtOnce),
             {{"open", "Play", "play", false},
              {"details", "Show details", "info.circle", true},
              {"versions", "Versions\u2026", "clock.arrow.circlepath", false},
              {"reveal", "Show in Files", "macwindow", true},
              {"-residency", "", "", true},
              {"state", "Uploading from Studio", "arrow.up.circle", false},
              {"keep", "Keep offline", "checkmark.circle", false},
              {"online", "Make online only\u2026", "cloud", false},
              {"-send", "", "", true},
              {"share", "Share\u2026", "square.and.arrow.up", true}},
             "a video uploading from another device");
  // The arguments leave the reveal verb empty and set shareSoon, so two entries are disabled by
  // the verbs rather than by the badge. "Make online only…" is off because the file is online only
  // already.
  expectMenu(itemMenuEntries(fileItem(3, "brief.pdf", Badge::onlineOnly), r.verbs(false, true), kAtOnce),
             {{"open", "Open", "arrow.up.forward.app", true},
              {"details", "Show details", "info.circle", true},
              {"versions", "Versions\u2026", "clock.arrow.circlepath", true},
              {"reveal", "Show in Files", "macwindow", false},
              {"-residency", "", "", true},
              {"state", "Online only", "cloud", false},
              {"keep", "Keep offline", "checkmark.circle", true},
              {"online", "Make online only\u2026", "cloud", false},
              {"-send", "", "", true},
              {"share", "Share (coming soon)", "square.and.arrow.up", false}},
             "an online-only file, no reveal, sharing later");
  const auto kept = itemMenuEntries(fileItem(4, "grade.drp", Badge::keptOffline), r.verbs(), kAtOnce);
  EXPECT_FALSE(entry(kept, "keep").enabled);
  EXPECT_TRUE(entry(kept, "online").enabled);
  EXPECT_EQ(entry(kept, "state").title, "Kept offline");

  // The rule by badge for files: failed and inUse still allow keeping, while a file already kept
  // or in transfer does not.
  const struct {
    Badge badge;
    bool keep;
  } keep[] = {{Badge::onThisMac, true},    {Badge::onlineOnly, true},  {Badge::failed, true},
              {Badge::inUse, true},        {Badge::keptOffline, false}, {Badge::downloading, false},
              {Badge::uploading, false},   {Badge::remoteUpload, false}};
  // An enum class has no stream output of its own, so the badge is cast to a number to identify
  // the failing row.
  for (const auto& c : keep) EXPECT_EQ(canKeepOffline(fileItem(5, "x.pdf", c.badge)), c.keep) << int(c.badge);
}

TEST(ItemMenu, EntriesRunTheirVerbsWithTheItemAsBuilt) {
  Recorder r;
  MWItem item = fileItem(6, "cut.mov", Badge::onThisMac);
  const auto menu = itemMenuEntries(item, r.verbs(), kAtOnce);
  item.name = "renamed.mov";  // the entries hold the item as it was
  // The order here is the order of the expected runs. The onThisMac badge leaves each of these
  // entries enabled.
  for (const char* id : {"open", "details", "versions", "reveal", "keep", "online", "share"}) entry(menu, id).run();
  // Running the state entry must record nothing, so the list below still holds seven runs.
  entry(menu, "state").run();
  EXPECT_EQ(r.runs, (std::vector<std::string>{"open cut.mov", "details cut.mov", "versions cut.mov", "reveal cut.mov",
                                              "keep cut.mov", "online cut.mov", "share cut.mov"}));
}

// A confirmation host that answers as told and keeps the question.
struct Host : ConfirmAsking {
  ConfirmAnswer answer = ConfirmAnswer::verb;
  std::vector<SettingsConfirm> asked;
  void ask(const SettingsConfirm& confirm, std::function<void(ConfirmAnswer)> handler) override {
    asked.push_back(confirm);
    // Answers inside ask, before it returns, so a test can look at the recorded runs straight
    // after run().
    handler(answer);
  }
};

TEST(ItemMenu, MakeOnlineOnlyIsConfirmedFirst) {
  const struct {
    std::optional<ConfirmAnswer> answer;  // none: no host
    bool runs;
  } cases[] = {{ConfirmAnswer::verb, true},
               {ConfirmAnswer::alternate, false},
               {ConfirmAnswer::cancel, false},
               {std::nullopt, true}};
  for (const auto& c : cases) {
    Recorder r;
    Host host;
    if (c.answer) host.answer = *c.answer;
    const auto menu =
        itemMenuEntries(fileItem(7, "grade.drp", Badge::keptOffline), r.verbs(), confirmThrough(c.answer ? &host : nullptr));
    entry(menu, "online").run();
    EXPECT_EQ(r.runs, c.runs ? std::vector<std::string>{"online grade.drp"} : std::vector<std::string>{});
    if (c.answer) {
      ASSERT_EQ(host.asked.size(), 1u);
      // The flags say kept offline and not a folder, matching the file built above.
      EXPECT_EQ(host.asked[0], SettingsConfirm::makeOnlineOnly("grade.drp", true, false));
    }
  }
  Host host;
  Recorder r;
  const auto folderMenu = itemMenuEntries(folderItem(8, "Dailies"), r.verbs(), confirmThrough(&host));
  entry(folderMenu, "online").run();
  ASSERT_EQ(host.asked.size(), 1u);
  // For the folder the flags swap: not kept offline, but a folder. That checks that both are taken
  // from the item rather than fixed.
  EXPECT_EQ(host.asked[0], SettingsConfirm::makeOnlineOnly("Dailies", false, true));
}

TEST(DriveMenu, AtTheRootInAFolderAndWithoutADrive) {
  std::vector<std::string> runs;
  MWActions act;
  act.reveal = [&](const std::optional<MWItem>& item) { runs.push_back(item ? "reveal " + item->name : "reveal page"); };
  act.show = [&](const WindowAsk& ask) {
    // get_if gives null when the ask is for another place, so a wrong place or a wrong tab both
    // record "elsewhere" instead of failing on access.
    const auto* drive = std::get_if<WindowAsk::Drive>(&ask.place);
    runs.push_back(drive && drive->tab == DriveTab::general ? "settings " + drive->id : "elsewhere");
  };
  MWPage page;
  // The page has no drive yet, so even fully set actions give no entries, not so much as a
  // divider.
  EXPECT_TRUE(driveMenuEntries(page, act, [] {}).empty());
  page.drive = MWDrive{"01HZX", "Work"};
  // A share action is passed although the root must not offer it: the empty trail decides, not the
  // callback.
  const auto root = driveMenuEntries(page, act, [&] { runs.push_back("share"); });
  expectMenu(root,
             {{"finder", "Open in Files", "macwindow", true},
              {"-settings", "", "", true},
              {"settings", "Drive settings\u2026", "gearshape", true}},
             "the root");
  for (const MenuEntry& e : root) EXPECT_FALSE(e.shortcut);
  page.trail = {{3, "Dailies"}};
  const auto inside = driveMenuEntries(page, act, [&] { runs.push_back("share"); });
  EXPECT_EQ(ids(inside), (std::vector<std::string>{"finder", "share", "-settings", "settings"}));
  EXPECT_EQ(entry(inside, "share").title, "Share\u2026");
  // Runs the divider as well. Only three runs are expected from the four entries, so the divider's
  // action must be callable and record nothing.
  for (const MenuEntry& e : inside) e.run();
  EXPECT_EQ(runs, (std::vector<std::string>{"reveal page", "share", "settings 01HZX"}));
  // The flag is read when a menu is built, so a new menu is needed to see the changed title and
  // the disabled entry.
  act.shareSoon = true;
  const auto soon = driveMenuEntries(page, act, [] {});
  EXPECT_EQ(entry(soon, "share").title, "Share (coming soon)");
  EXPECT_FALSE(entry(soon, "share").enabled);
}

}  // namespace
}  // namespace pelk::app::views

// pelk-window-scenario: the application's own program used through its main window as a person
// would, in namespaces of its own, on a person's desktop (app/spine/testing/person_desktop.h):
//   pelk-window-scenario --namespace window WORK   (as root, in a fresh network and mount namespace)
// lays a home with two drives, Atelier and Studio, under WORK and runs itself on that desktop:
//   pelk-window-scenario --scenario window WORK
// The program signs in from its tray; the drives' agents (the built daemon and SMB server) take a
// few files as another computer puts them, through smbclient. Then through the accessible tree
// only, nothing mounted: the tray's footer opens the window on Atelier's root, listed through the
// drive's socket; pressing the folder Projects opens it and its crumb shows; its drive's crumb
// goes back to the root; the view switch goes to Mosaic and back to List, and defaults.json keeps
// the choice each time; over two beats (the window's 5-second relist, which the program's debug
// log says) the root's rows stay, each once; by the keyboard, a click on Notes.txt gives its row the
// keyboard, the arrows take it to Projects and Return opens the folder, and Tab then walks the
// window from the workspace pill at its top-left through the view bar, the rail's drives and
// utility islands to the folder's row; the rail's Studio is opened, and after the program quits
// and starts again the window reopens on Studio. The program's log has no error line.
//   pelk-window-scenario --namespace actions WORK
// opens the window the same way, mounts Atelier from the folder's Mount, and drops a file on the
// listing from a file manager's window of its own (pelk-drop-source) through the X server's drag
// and drop, the pointer moved by xdotool: the file shows in the listing and smbclient reads it
// back byte-identical. The daemon's uploads go to the desktop's object store, so a file put
// earlier is kept offline from its row's menu, its row saying "Kept offline", then made online only
// from the same menu, its question confirmed, its row saying "Online only" with no note on the page;
// a file another computer saves twice is restored to its first save from the versions sheet the
// inspector opens, and a file another computer deletes comes back from the drive's Trash place, both
// read back through smbclient.
//   pelk-window-scenario --namespace firstrun WORK
// lays a fresh home with the one drive Atelier: the tray's Open PELK DRIVE shows the first run's
// door, whose Sign in goes to the browser played at the stand-in; the waiting card shows the code
// the gateway's approvals page shows; approved, "You're in." and Continue; the storage card lists
// the disks this system has mounted; Use; the all-set card says Atelier shows in Files once it's
// mounted (or is ready there, when it already is), the tray mounts it meanwhile and the card,
// still showing, says it is ready in Files; Open in Files hands its folder to the file manager; defaults.json
// holds firstRun.storageAsked, and after a restart the window opens on the shell.
//   pelk-window-scenario --namespace founding WORK
// lays a fresh home with no drive: signed in from the door as a person of no organisation, the who
// card takes A studio or business, the name card the typed name and Set up founds it; Use on the
// storage card; the all-set card says the organisation is ready, and Make a drive ends the first
// run in the new-drive sheet.
//   pelk-window-scenario --namespace team WORK
// lays a home with the drive Atelier, known to the stand-in, where Ana is the Owner and Bo a
// Member: signed in, the workspace list's Team shows the People tab with both; Bo's card makes him
// a Guest through the confirmation, the stand-in is asked once and the list reads him "Guest"; the
// Invite key opens the invite sheet, a Member's address typed and Send pressed, the sheet says
// the stand-in's 201 sentence with nothing before it; General's stepper set to 3 and saved reads
// the saved sentence over the count 3; Plan shows Transfer… beside Coming soon once the team has
// an Admin, and pressing it opens no sheet; Ana made a Member at the stand-in and the program
// restarted, the Team page shows People alone.
//   pelk-window-scenario --namespace share WORK
// opens the window on Atelier's root the same way: Notes.txt's Share… opens the share sheet with
// its header, the three texts saying links are on their way (in this desktop's words), no word
// of how a link's key travels, "Give a teammate access instead" and "Done"; Escape closes the sheet alone;
// opened again, its Give a teammate access instead opens the drive's Access tab. The drive menu's
// Links shows "Links are on their way", whose Give a teammate access opens the Access tab too, and
// the tray's Share tab still says links are on their way to PELK DRIVE. The log has no error line.
// Every check is one line of WORK/report; the exit status is 0 when every check passed.
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/spine/mounting/mount_rules.h"
#include "app/spine/testing/person_desktop.h"
#include "app/views/firstrun/model/disk_scan.h"
#include "app/views/main-window/model/view_choice.h"
#include "daemon/core/index/sql/sql.h"
#include "daemon/core/sealing/envelope/envelope.h"
#include "platform/desktop/app_places.h"
#include "platform/desktop/defaults.h"
#include "platform/desktop/home_volume.h"
#include "platform/desktop/mounter.h"
#include "platform/desktop/testing/secret_service_bus.h"
#include "platform/files.h"
#include "testing/child_program.h"
#include "tools/gateway-standin/base64_text.h"
#include "tools/gateway-standin/browser_pages.h"

namespace {

using namespace pelk;
using spine::testing::AccessibleTree;
using spine::testing::kProgramName;
using spine::testing::PersonDesktop;
using spine::testing::ProgramTray;
using spine::testing::spinFor;

const spine::testing::LaidDrive kAtelier{"01hzx3q9k7abcdefghjkmnpqrs", "Atelier", "atelier", 'a'};
const spine::testing::LaidDrive kStudio{"01hzx3q9m8bcdefghjkmnpqrst", "Studio", "studio", 's'};

// The root's items as another computer puts them on Atelier.
const std::vector<QString> kRoot{"Notes.txt", "Plan.txt", "Projects"};

spine::testing::DesktopPlaces g_places;
std::ofstream g_report;
mounting::testing::ScenarioReport g_steps(g_report);

// Where the other computer keeps the files it puts on the drives.
std::string putFolder() { return g_places.home() + "/put"; }

// The drive's share as the SMB server serves it, reached as another computer reaches it.
class Shares {
 public:
  explicit Shares(PersonDesktop& desk) : desk_(desk), places_(desktop::AppPlaces::fromEnvironment()) {}

  // Once the SMB server lists both drives' shares and its password is written.
  bool ready() {
    const std::string list = platform::read_file(places_.smbShares()).value_or("");
    password_ = mounting::readSharePassword(places_).value_or("");
    return !password_.empty() && mounting::shareNameForDrive(kAtelier.id, list) &&
           mounting::shareNameForDrive(kStudio.id, list);
  }
  // Runs smbclient's commands on the drive's share in `folder`; answers what it said, or none
  // when it failed.
  std::optional<std::string> run(const std::string& driveID, const std::string& commands, const std::string& folder) {
    const std::string list = platform::read_file(places_.smbShares()).value_or("");
    const auto share = mounting::shareNameForDrive(driveID, list);
    const std::string auth = g_places.home() + "/smb.auth";
    if (!share || !platform::replace_file(auth, "username = " + std::string(mounting::kSmbUser) + "\npassword = " + password_ + "\n", 0600).ok())
      return std::nullopt;
    const auto r = pelk::testing::run_command("cd '" + folder + "' && smbclient '//127.0.0.1/" + *share + "' -p " +
                                              std::to_string(mounting::smbPort(places_)) + " -A '" + auth +
                                              "' -m SMB3 -c '" + commands + "' 2>&1");
    if (!r.ok()) {
      desk_.check(false, "smbclient " + commands + ": " + std::to_string(r.status) + " " + r.out);
      return std::nullopt;
    }
    return r.out;
  }

 private:
  PersonDesktop& desk_;
  desktop::AppPlaces places_;
  std::string password_;
};

// How many times each of `names` is among the window's shown items: a row or a card says the
// item's name, a folder's tile says it first ("Projects, 1 item").
std::map<QString, int> counted(const AccessibleTree& tree, const std::vector<QString>& names) {
  std::map<QString, int> out;
  for (const QString& n : names) out[n] = 0;
  for (const AccessibleTree::Node& node : tree.shown(kProgramName))
    for (auto& [name, n] : out)
      if (node.name == name || node.name.startsWith(name + ", ")) ++n;
  return out;
}

bool eachOnce(const std::map<QString, int>& counts) {
  return std::all_of(counts.begin(), counts.end(), [](const auto& c) { return c.second == 1; });
}

std::string said(const std::map<QString, int>& counts) {
  std::string out;
  for (const auto& [name, n] : counts) out += (out.empty() ? "" : ", ") + name.toStdString() + " ×" + std::to_string(n);
  return out;
}

// The number of lines of the program's log holding `text`.
int linesWith(const std::string& log, const std::string& text) {
  int n = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++n;
  return n;
}

// Signed in from the tray, the drives holding what another computer put on them, the window
// opened from the tray's footer on Atelier's root. Answers where the program's log stood when the
// window was asked for.
size_t openOnAtelier(PersonDesktop& desk, AccessibleTree& tree, ProgramTray& tray, Shares& shares) {
  // Another computer puts a few files on both drives through the SMB server before the program
  // signs in: a drive's first credential finds its index holding them, where an empty one would be
  // built from the drive's heads first and serve nothing while it is.
  desk.need(spinFor(std::bind(&Shares::ready, &shares)), "the SMB server serves both drives' shares");
  const std::string put = putFolder();
  ::mkdir(put.c_str(), 0700);
  desk.need(platform::replace_file(put + "/notes.txt", "the notes\n").ok() &&
                platform::replace_file(put + "/plan.txt", "the plan\n").ok() &&
                platform::replace_file(put + "/brief.txt", "the brief\n").ok() &&
                shares.run(kAtelier.id,
                           "mkdir Projects; put notes.txt Notes.txt; put plan.txt Plan.txt; "
                           "put brief.txt Projects/Brief.txt",
                           put) &&
                shares.run(kStudio.id, "put notes.txt Reel.txt", put),
            "Notes.txt, Plan.txt and Projects/Brief.txt are put on Atelier and Reel.txt on Studio");
  desk.signIn(tray);

  // The tray's footer opens the window; a sign-in leaves it on the Account place, so the rail's
  // first drive is pressed, and the window shows that drive's root.
  const size_t windowFrom = desk.programLog().size();
  desk.need(tray.pressNamed(QStringLiteral("Open PELK DRIVE")), "the tray's Open PELK DRIVE is pressed");
  desk.needShown(tree, spinFor([&] {
                   const auto atelier = tree.find(kProgramName, [](const QString& n) { return n.startsWith("Atelier, "); });
              return atelier && tree.press(*atelier);
            }),
            "the window shows, and the rail's first drive Atelier is pressed");
  desk.needShown(tree, spinFor([&] { return eachOnce(counted(tree, kRoot)); }),
                 "the window shows Atelier's root, its rows Notes.txt, Plan.txt and Projects listed through the drive's "
                 "socket with nothing mounted");
  return windowFrom;
}

// The program's log from the window's first opening on; what the first start said before it,
// while the agents were still starting, is written under the check.
void logHasNoError(PersonDesktop& desk, size_t windowFrom) {
  const std::string log = desk.programLog();
  const std::vector<std::string> errors = spine::testing::programErrorLines(log.substr(windowFrom));
  for (const std::string& line : errors) g_report << "   " << line << "\n";
  desk.check(errors.empty(), "the program's log has no error line from the window's opening on");
  for (const std::string& line : spine::testing::programErrorLines(log.substr(0, windowFrom)))
    g_report << "   before the window: " << line << "\n";
}

// What the row `name` says after its name: its kind, size, date and state.
QString rowSays(const AccessibleTree& tree, const QString& name) {
  const auto row = tree.named(kProgramName, name);
  return row ? tree.description(*row) : QString();
}

// Whether the row `name` shows and says one of `states` (any state, when none are given).
bool rowSaysOneOf(const AccessibleTree& tree, const QString& name, const QStringList& states) {
  const QString says = rowSays(tree, name);
  return !says.isEmpty() && (states.isEmpty() || std::any_of(states.begin(), states.end(),
                                                             [&](const QString& state) { return says.contains(state); }));
}

// A file's states once its upload is done: its blocks still here, or let go.
const QStringList kUploaded{QStringLiteral("On this device"), QStringLiteral("Online only")};
const QStringList kUploadedFiles{QStringLiteral("Notes.txt"), QStringLiteral("Plan.txt")};

void theKeyboard(PersonDesktop& desk, const AccessibleTree& tree);

void theWindow(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  ProgramTray tray = desk.tray(tree);
  Shares shares(desk);
  const size_t windowFrom = openOnAtelier(desk, tree, tray, shares);
  const std::vector<QString>& root = kRoot;
  const desktop::Defaults defaults(desktop::AppPlaces::fromEnvironment().defaultsFile());
  desk.check(defaults.textValue(app::views::kShownDriveKey) == kAtelier.id, "defaults.json remembers Atelier as shown");

  // A folder opens, and its crumb shows in the title row; the drive's crumb goes back.
  const auto projects = tree.named(kProgramName, QStringLiteral("Projects"));
  desk.needShown(tree, projects && tree.press(*projects), "the row Projects is pressed");
  desk.needShown(tree, spinFor([&] {
                   const auto c = counted(tree, {"Brief.txt", "Projects", "Notes.txt"});
              return c.at("Brief.txt") == 1 && c.at("Projects") == 1 && c.at("Notes.txt") == 0;
            }),
            "Projects opens: its Brief.txt is listed and its crumb Projects shows in the title row");
  desk.needShown(tree, spinFor([&] {
                   const auto crumb = tree.named(kProgramName, QStringLiteral("Atelier"));
              return crumb && tree.press(*crumb);
            }),
            "the drive's crumb Atelier is pressed");
  desk.needShown(tree, spinFor([&] {
                   const auto c = counted(tree, {"Notes.txt", "Plan.txt", "Projects", "Brief.txt"});
              return c.at("Notes.txt") == 1 && c.at("Plan.txt") == 1 && c.at("Projects") == 1 && c.at("Brief.txt") == 0;
            }),
            "the crumb returns to the root, its crumb Projects gone");

  // The view switch: Mosaic, then List; defaults.json keeps the choice each time.
  const std::string viewKey = app::views::viewKey(kAtelier.id, 0);
  const std::string columnsKey = app::views::columnsKey(kAtelier.id);
  desk.needShown(tree, spinFor([&] {
                   const auto mosaic = tree.named(kProgramName, QStringLiteral("Mosaic"));
              return mosaic && mosaic->enabled && tree.press(*mosaic);
            }),
            "the view switch's Mosaic is pressed");
  desk.check(spinFor([&] { return defaults.textValue(viewKey) == "mosaic"; }),
             "defaults.json holds " + viewKey + " = mosaic");
  desk.check(defaults.boolValue(columnsKey) == false, "defaults.json holds " + columnsKey + " = false");
  if (!desk.check(spinFor([&] { return eachOnce(counted(tree, root)); }), "the root shows as a mosaic, each item once"))
    g_report << "   the mosaic showed: " << said(counted(tree, root)) << "\n";
  desk.needShown(tree, spinFor([&] {
                   const auto list = tree.named(kProgramName, QStringLiteral("List"));
              return list && list->enabled && tree.press(*list);
            }),
            "the view switch's List is pressed");
  // A list of documents is what the root shows by itself, so the choice is kept as no choice.
  desk.check(spinFor([&] { return !defaults.textValue(viewKey).has_value(); }),
             "defaults.json drops " + viewKey + ", the list being the root's own view");
  desk.check(defaults.boolValue(columnsKey) == false, "defaults.json still holds " + columnsKey + " = false");
  // The list is built anew for the switch, and the files another computer put upload once the
  // program has signed in, their rows' state changing as they do: the beats are watched once the
  // list shows and its files' rows say they are uploaded, so a look sees only the quiet relists.
  if (!desk.check(spinFor([&] { return eachOnce(counted(tree, root)); }), "the root shows as a list again, each item once"))
    g_report << "   the list showed: " << said(counted(tree, root)) << "\n";
  desk.check(spinFor([&] {
               return std::all_of(kUploadedFiles.begin(), kUploadedFiles.end(),
                                  [&](const QString& name) { return rowSaysOneOf(tree, name, kUploaded); });
             }),
             "Notes.txt and Plan.txt say they are uploaded");
  desk.pictureWhenStill(tree, QStringLiteral("Notes.txt"), "window-list");

  // Two beats: the root relisted twice with its page kept shown, every look at it in between
  // finding each row once.
  const std::string relisted = "relisted Atelier with its page kept shown";
  const int before = linesWith(desk.programLog(), relisted);
  int looks = 0;
  std::string wrong;
  const bool beats = spinFor([&] {
    const auto c = counted(tree, root);
    ++looks;
    // A wrong look says how much of the window it read, so a page shown blank is told from a read
    // of the accessibility bus that came back short.
    if (!eachOnce(c) && wrong.empty())
      wrong = "look " + std::to_string(looks) + " found " + said(c) + " among " +
              std::to_string(tree.shown(kProgramName).size()) + " items shown";
    return linesWith(desk.programLog(), relisted) >= before + 2;
  });
  desk.check(beats, "two beats relist the root quietly (the program's log says so)");
  desk.check(wrong.empty(), "over " + std::to_string(looks) + " looks across the beats the root's rows show, each once" +
                                (wrong.empty() ? "" : " (" + wrong + ")"));

  theKeyboard(desk, tree);

  // Studio from the rail; the program quits and starts again on it.
  desk.needShown(tree, spinFor([&] {
                   const auto studio = tree.find(kProgramName, [](const QString& n) { return n.startsWith("Studio"); });
              return studio && tree.press(*studio);
            }),
            "the rail's Studio is pressed");
  desk.needShown(tree, spinFor([&] { return eachOnce(counted(tree, {"Reel.txt"})) && counted(tree, root).at("Notes.txt") == 0; }),
                 "the window shows Studio's root, Reel.txt");
  desk.check(spinFor([&] { return defaults.textValue(app::views::kShownDriveKey) == kStudio.id; }),
             "defaults.json holds mainWindow.drive = Studio's id");
  desk.need(desk.quitProgram(), "the program quits");
  desk.need(desk.startProgram(), "the program starts again");
  ProgramTray again = desk.tray(tree, 2);
  desk.need(again.pressNamed(QStringLiteral("Open PELK DRIVE")), "the tray's Open PELK DRIVE is pressed again");
  desk.needShown(tree, spinFor([&] { return eachOnce(counted(tree, {"Reel.txt"})) && counted(tree, root).at("Notes.txt") == 0; }),
                 "the window reopens on the remembered Studio, Reel.txt listed");

  logHasNoError(desk, windowFrom);
}

// The pointer moved to `at`, then `then` (xdotool's words: "click 3", "mousedown 1", ...).
bool pointer(PersonDesktop& desk, std::pair<int, int> at, std::vector<std::string> then = {}) {
  std::vector<std::string> argv{"/usr/bin/xdotool", "mousemove", std::to_string(at.first), std::to_string(at.second)};
  argv.insert(argv.end(), then.begin(), then.end());
  return desk.run(argv) == 0;
}

// The name of the shown item that has the keyboard; empty while none has.
QString focusedName(const AccessibleTree& tree) {
  for (const auto& node : tree.shown(kProgramName))
    if (node.focused) return node.name;
  return {};
}

// The keys pressed one after another, as xdotool names them ("Down", "Return", "shift+Tab").
bool keys(PersonDesktop& desk, const std::vector<std::string>& names) {
  std::vector<std::string> argv{"/usr/bin/xdotool", "key", "--delay", "100"};
  argv.insert(argv.end(), names.begin(), names.end());
  return desk.run(argv) == 0;
}

// The root's list by the keyboard: a click on Notes.txt gives it the keyboard, the arrows take
// it to the folder Projects and Return opens it; from there Tab walks the window from its
// top-left: the title row's window bar and view bar, the rail's drives and utility islands, then
// the folder's rows.
void theKeyboard(PersonDesktop& desk, const AccessibleTree& tree) {
  std::optional<std::pair<int, int>> notes, projects;
  desk.needShown(tree, spinFor([&] {
                   const auto n = tree.named(kProgramName, QStringLiteral("Notes.txt"));
              const auto p = tree.named(kProgramName, QStringLiteral("Projects"));
              if (n && p) notes = tree.middle(*n), projects = tree.middle(*p);
              return notes && projects;
            }),
            "the rows Notes.txt and Projects say where they stand");
  desk.need(pointer(desk, *notes, {"click", "1"}), "the row Notes.txt is clicked");
  desk.check(spinFor([&] { return focusedName(tree) == "Notes.txt"; }),
             "the click gives the row Notes.txt the keyboard");
  const std::string toward = projects->second > notes->second ? "Down" : "Up";
  bool reached = false;
  for (int press = 0; press < 2 && !reached; ++press) {
    const QString before = focusedName(tree);
    desk.need(keys(desk, {toward}), "the key " + toward + " is pressed");
    desk.check(spinFor([&] { return focusedName(tree) != before; }),
               toward + " takes the keyboard on from " + before.toStdString());
    reached = focusedName(tree) == "Projects";
  }
  desk.need(reached, "the arrows take the keyboard to the row Projects");
  desk.need(keys(desk, {"Return"}), "Return is pressed");
  desk.needShown(tree, spinFor([&] {
                   const auto c = counted(tree, {"Brief.txt", "Notes.txt"});
              return c.at("Brief.txt") == 1 && c.at("Notes.txt") == 0;
            }),
            "Return opens Projects: its Brief.txt is listed");

  std::vector<QString> walked;
  for (int press = 0; press < 24; ++press) {
    const QString before = focusedName(tree);
    desk.need(keys(desk, {"Tab"}), "Tab is pressed");
    spinFor([&] { return focusedName(tree) != before; });
    walked.push_back(focusedName(tree));
    g_report << "   Tab " << press + 1 << ": " << walked.back().toStdString() << "\n";
    if (walked.back() == "Brief.txt") break;
  }
  const auto at = [&](const std::function<bool(const QString&)>& is) {
    return std::find_if(walked.begin(), walked.end(), is) - walked.begin();
  };
  const auto list = at([](const QString& n) { return n == "List"; });
  const auto rail = at([](const QString& n) { return n.startsWith("Atelier, "); });
  const auto team = at([](const QString& n) { return n == "Team"; });
  const auto brief = at([](const QString& n) { return n == "Brief.txt"; });
  desk.check(!walked.empty() && walked.front().startsWith("Workspace: "),
             "the first Tab reaches the window bar's workspace pill, at the window's top-left");
  desk.check(brief < static_cast<long>(walked.size()), "Tab reaches the folder's row Brief.txt");
  desk.check(list < rail && rail < team && team < brief,
             "Tab walks the view bar's List, the rail's Atelier, the utility island's Team, then the row Brief.txt");
}

// The row `name`'s context menu, opened by a secondary click on its middle, and its entry
// `entry` clicked. The menu's entries are made as it opens, so the row is first waited on to say
// one of `states`, the states the entry is offered in (any, when none are given). A row whose
// state changes while its menu opens (a file another computer saved, still uploading there) is
// made again and takes its menu with it; the person opens the menu again, as one would.
bool fromItemMenu(PersonDesktop& desk, const AccessibleTree& tree, const QString& name, const QStringList& states,
                  const QString& entry) {
  if (!spinFor([&] { return rowSaysOneOf(tree, name, states); })) return false;
  std::optional<std::pair<int, int>> at;
  return spinFor([&] {
    const auto row = tree.named(kProgramName, name);
    const auto middle = row ? tree.middle(*row) : std::nullopt;
    if (!middle || !pointer(desk, *middle, {"click", "3"})) return false;
    return spinFor(
        [&] {
          const auto node = tree.named(kProgramName, entry);
          if (node && node->enabled) at = tree.middle(*node);
          return at.has_value();
        },
        10);
  }) && pointer(desk, *at, {"click", "1"});
}

// Whether the daemon's index of `drive` still owes the gateway the record of the file `name` (its
// table of records to publish, read from the index file); none when the index cannot be read.
std::optional<bool> recordOwed(const spine::testing::LaidDrive& drive, const std::string& name) {
  std::error_code failed;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(g_places.drivesDir() + "/" + drive.folder, failed)) {
    if (entry.path().filename() != "index.sqlite") continue;
    auto conn = sql::Conn::open(entry.path().string(), SQLITE_OPEN_READONLY);
    if (!conn) return std::nullopt;
    auto owed = conn->query_int(
        "SELECT count(*) FROM manifest_dirty m JOIN files f ON f.id = m.id WHERE f.name = ?1 AND f.displaced IS NULL",
        name);
    if (!owed || !*owed) return std::nullopt;
    return **owed > 0;
  }
  return std::nullopt;
}

// Reads the drive's `name` through smbclient until it says `bytes`.
bool readsBack(Shares& shares, const std::string& name, const std::string& bytes) {
  const std::string back = g_places.home() + "/back";
  ::mkdir(back.c_str(), 0700);
  return spinFor([&] {
    ::unlink((back + "/back.txt").c_str());
    return shares.run(kAtelier.id, "get \"" + name + "\" back.txt", back) &&
           platform::read_file(back + "/back.txt").value_or("") == bytes;
  });
}

void theActions(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  ProgramTray tray = desk.tray(tree);
  Shares shares(desk);
  const size_t windowFrom = openOnAtelier(desk, tree, tray, shares);

  // The folder's Mount mounts the drive the file goes onto.
  desk.needShown(tree, spinFor([&] {
                   const auto mount = tree.named(kProgramName, QStringLiteral("Mount Atelier"));
              return mount && mount->enabled && tree.press(*mount);
            }),
            "the folder's Mount Atelier is pressed");
  desk.needShown(tree, spinFor([&] {
                   return tree.find(kProgramName, [](const QString& n) {
                     return n.startsWith("Atelier, ") && !n.contains("not mounted");
              }).has_value();
            }),
            "the rail says Atelier is mounted");

  // A file of the desktop's is dragged from a file manager's window and dropped on the listing,
  // below its rows, through the X server's drag and drop.
  const QString dropped = QStringLiteral("Dropped notes.txt");
  const std::string bytes = "dropped from the desktop\nsecond line\n";
  const std::string source = g_places.home() + "/desktop files";
  ::mkdir(source.c_str(), 0700);
  desk.need(platform::replace_file(source + "/" + dropped.toStdString(), bytes).ok(), "a file lies on the desktop");
  std::pair<int, int> below{0, 0};
  for (const QString& name : kRoot)
    if (const auto row = tree.named(kProgramName, name))
      if (const auto m = tree.middle(*row); m && m->second > below.second) below = {m->first, m->second + 120};
  desk.need(below.second > 120, "the listing's rows say where they are on the screen");
  const std::string said = g_places.home() + "/drop-source.err";
  const pid_t files = pelk::testing::spawn_program({PELK_DROP_SOURCE, source + "/" + dropped.toStdString(), "0", "700"},
                                                   desk.env(), g_places.home(), said);
  desk.need(files > 0 && desk.run({"/usr/bin/timeout", "60", "/usr/bin/xdotool", "search", "--sync", "--onlyvisible",
                                   "--classname", "pelk-drop-source"}) == 0,
            "a file manager's window holding it shows");
  desk.need(pointer(desk, {60, 740}, {"mousedown", "1"}), "the file is picked up");
  // The pointer goes over the window a step at a time, as a hand moves it.
  for (int step = 1; step <= 8; ++step)
    pointer(desk, {60 + (below.first - 60) * step / 8, 740 + (below.second - 740) * step / 8});
  desk.need(pointer(desk, below, {"mouseup", "1"}), "the file is let go over the listing");
  desk.check(spinFor([&] { return platform::read_file(said).value_or("").find("copy") != std::string::npos; }, 60),
             "the window takes the drop as a copy");
  const bool listed = spinFor([&] { return eachOnce(counted(tree, {dropped})); });
  // The file manager's window goes once the window has read what was dropped.
  pid_t ended = files;
  desktop::testing::endTied(ended);
  desk.needShown(tree, listed, "Dropped notes.txt shows in the listing once the copy is in and the page relisted");
  desk.check(readsBack(shares, dropped.toStdString(), bytes),
             "smbclient reads Dropped notes.txt back byte-identical");

  // Notes.txt, uploaded to the store, is kept offline from its menu: its mark becomes the full
  // ring of a file kept offline.
  const QString notes = QStringLiteral("Notes.txt");
  desk.needShown(tree, fromItemMenu(desk, tree, notes, kUploaded, "Keep offline"),
                 "Notes.txt is uploaded, and Keep offline is pressed in its menu");
  const bool kept = spinFor([&] { return rowSays(tree, notes).contains("Kept offline"); });
  desk.needShown(tree, kept, "its row says Kept offline (" + rowSays(tree, notes).toStdString() + ")");

  // Keeping a file offline is part of its record on the drive, which the daemon publishes again
  // with its next batch (within a minute of a still drive); until then the file's blocks are all
  // of that change it has, and it keeps them. The person here frees the file once the daemon's
  // index owes the gateway no record of it.
  desk.check(spinFor([&] { return recordOwed(kAtelier, notes.toStdString()) == false; }, 3 * spine::testing::kWaitS),
             "the daemon publishes Notes.txt's record after the pin");

  // Made online only from the same menu, the question confirmed on its card: the row's mark
  // becomes the cloud of a file whose blocks were let go, and the page holds no note.
  desk.needShown(tree, fromItemMenu(desk, tree, notes, {QStringLiteral("Kept offline")}, "Make online only\u2026"),
                 "Make online only… is pressed in Notes.txt's menu");
  desk.needShown(tree, desk.clickNamed(tree, QStringLiteral("Make online only")),
                 "its question's Make online only is pressed");
  const bool freed = spinFor([&] { return rowSays(tree, notes).contains("Online only"); });
  desk.needShown(tree, freed, "its row says Online only (" + rowSays(tree, notes).toStdString() + ")");
  // A note would name the file in a sentence ("Nothing of Notes.txt could be cleared.", "Notes.txt
  // wasn't made online only: ...").
  const auto note = tree.find(kProgramName, [&](const QString& n) { return n != notes && n.contains(notes); });
  desk.check(!note && !tree.named(kProgramName, QStringLiteral("Make online only")),
             "the question is gone and the page holds no note" + (note ? " (" + note->name.toStdString() + ")" : ""));

  // Plan.txt saved again by another computer, as an editor saves: the new text written beside it
  // and renamed over it, so the text it replaced is kept as a version. That version comes back
  // from the versions sheet the inspector opens, once the question it asks is confirmed.
  const QString plan = QStringLiteral("Plan.txt");
  const std::string put = putFolder();
  desk.need(platform::replace_file(put + "/plan-revised.txt", "the plan, revised\n").ok() &&
                shares.run(kAtelier.id, "put plan-revised.txt Plan.txt~; rename Plan.txt~ Plan.txt -f", put),
            "another computer saves Plan.txt again");
  desk.needShown(tree, spinFor([&] { return rowSays(tree, plan).contains("18 bytes"); }),
                 "Plan.txt's row says its new size, 18 bytes");
  desk.needShown(tree, fromItemMenu(desk, tree, plan, {}, "Show details"), "Show details is pressed in Plan.txt's menu");
  desk.needShown(tree, desk.clickNamed(tree, QStringLiteral("Versions\u2026")), "the inspector's Versions… is pressed");
  // An earlier version's row says when it was written and its size.
  desk.needShown(tree, desk.clickWhere(tree, [](const QString& n) { return n.contains(", 9 bytes"); }),
                 "the sheet lists the earlier version of 9 bytes, and it is picked");
  // The sheet's Restore key speaks what it does.
  desk.needShown(tree, desk.clickWhere(tree, [](const QString& n) {
                   return n.startsWith("Make the ") && n.endsWith(" version current");
            }),
            "the sheet's Restore is pressed");
  desk.needShown(tree, spinFor([&] {
                   return tree.find(kProgramName, [](const QString& n) { return n.contains("version of Plan.txt?"); }).has_value();
            }),
            "the sheet asks whether to restore that version of Plan.txt");
  desk.needShown(tree, desk.clickNamed(tree, QStringLiteral("Restore")), "the question's Restore is pressed");
  desk.check(readsBack(shares, plan.toStdString(), "the plan\n"), "smbclient reads Plan.txt back as its first save");
  desk.needShown(tree, spinFor([&] { return rowSays(tree, plan).contains("9 bytes"); }),
                 "Plan.txt's row says 9 bytes again");
  desk.need(desk.run({"/usr/bin/xdotool", "key", "Escape"}) == 0 &&
                spinFor([&] {
                  return !tree.find(kProgramName, [](const QString& n) { return n.startsWith("Restore keeps the version"); });
                }),
            "Escape closes the sheet");

  // Projects/Brief.txt deleted by another computer comes back from the drive's Trash.
  desk.need(shares.run(kAtelier.id, "del Projects/Brief.txt", put).has_value(), "another computer deletes Projects/Brief.txt");
  desk.needShown(tree, desk.clickNamed(tree, QStringLiteral("Atelier menu")), "the title row's Atelier menu is pressed");
  desk.needShown(tree, desk.clickWhere(tree, [](const QString& n) { return n.startsWith("Trash"); }),
                 "its Trash is pressed");
  desk.needShown(tree, spinFor([&] {
                   return tree.find(kProgramName, [](const QString& n) { return n.startsWith("Brief.txt, "); }).has_value();
            }),
            "the Trash place lists Brief.txt");
  desk.needShown(tree, desk.clickNamed(tree, QStringLiteral("Put Brief.txt back where it was")),
                 "its row's Restore is pressed");
  desk.needShown(tree, spinFor([&] {
                   return !tree.find(kProgramName, [](const QString& n) { return n.startsWith("Brief.txt, "); });
            }),
            "Brief.txt leaves the Trash place");
  desk.check(readsBack(shares, "Projects/Brief.txt", "the brief\n"), "smbclient reads Projects/Brief.txt back as it was");

  logHasNoError(desk, windowFrom);
}

// ---- The first run ----

// Where the program mounts a drive: the mount root of its own runtime folder.
std::string mountPoint(const std::string& driveID) { return spine::testing::driveMountPoint(g_places, driveID); }
bool mounted(const std::string& driveID) { return spine::testing::driveMounted(g_places, driveID); }

// The code the gateway's approvals page shows for the device, as its waiting card should.
std::string codeAtGateway(PersonDesktop& desk, const std::string& device) {
  const auto d = desk.gateway().app_device(device);
  const auto key = d ? standin::base64_decode(d->public_key) : std::nullopt;
  const auto nonce = d ? standin::base64_decode(d->approval_nonce) : std::nullopt;
  if (!key || key->size() != 32 || !nonce) return {};
  envelope::Key sealing{};
  std::copy(key->begin(), key->end(), sealing.begin());
  return standin::approval_code(envelope::device_recipient(sealing), *nonce);
}

// The code the waiting card shows, as its label reads it ("Code " and its six characters).
std::string shownCode(const AccessibleTree& tree) {
  static const QRegularExpression spoken(QStringLiteral("^Code(?: [0-9A-Z]){6}$"));
  const auto code = tree.find(kProgramName, [](const QString& n) { return spoken.match(n).hasMatch(); });
  return code ? code->name.mid(5).remove(u' ').toStdString() : std::string();
}

// Presses the first enabled item named `name` that takes a press, once one shows.
bool pressWhenShown(const AccessibleTree& tree, const std::function<bool(const QString&)>& matches) {
  return spinFor([&] {
    for (const AccessibleTree::Node& node : tree.shown(kProgramName))
      if (node.enabled && matches(node.name) && tree.press(node)) return true;
    return false;
  });
}

// A fresh home with one drive: the tray's Open PELK DRIVE shows the first run's door; its Sign in
// goes to the browser, played at the stand-in; the waiting card shows the code the gateway's
// approvals page shows; approved, "You're in." and Continue; the storage card lists this system's
// disks; Use; the all-set card names the drive, which the tray mounts meanwhile, and its "Open in
// Files" hands the drive's folder to the file manager; the first run is not asked again, and after
// a restart the window opens on the shell.
void theFirstRun(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  ProgramTray tray = desk.tray(tree);
  spine::testing::Computer& computer = desk.first();
  auto shows = [&](const std::function<bool(const QString&)>& matches) {
    return tree.find(kProgramName, matches).has_value();
  };
  auto named = [&](const QString& name) { return tree.named(kProgramName, name).has_value(); };
  auto startsWith = [](const QString& start) { return [start](const QString& n) { return n.startsWith(start); }; };

  desk.need(tray.pressNamed(QStringLiteral("Open PELK DRIVE")), "the tray's Open PELK DRIVE is pressed");
  desk.needShown(tree, spinFor([&] { return shows(startsWith("Step 1 of 3, ")) && named("Sign in"); }),
                 "the window shows the first run's door: its rail on the first step, and Sign in");
  const size_t windowFrom = desk.programLog().size();
  // The person signs in from the window, the tray put away.
  spinFor([&] { return !tray.open(); }, 10);
  const size_t before = computer.opened().size();
  desk.needShown(tree, pressWhenShown(tree, [](const QString& n) { return n == "Sign in"; }),
                 "the door's Sign in is pressed");
  desk.playBrowser(computer, before);
  const std::string device = desk.waitEnrolled();
  const std::string code = codeAtGateway(desk, device);
  desk.needShown(tree, !code.empty() && spinFor([&] { return shownCode(tree) == code; }),
                 "the waiting card shows the code the gateway's approvals page shows: " + code);
  // The room behind the cards: the film playing under its vignette.
  desk.picture(g_places.work + "/pictures", "first-run-waiting");

  desk.gateway().approve_device(device, "org-acme");
  desk.needShown(tree, spinFor([&] { return named("You're in."); }), "approved, the window says You're in.");
  desk.check(named("This device is approved for Acme, and your drives are on their way."),
             "and names the organisation Acme");
  desk.needShown(tree, pressWhenShown(tree, [](const QString& n) { return n == "Continue"; }), "Continue is pressed");

  // The storage card lists what this system has mounted, this computer's own disk first.
  const auto disks = app::views::firstrun::scanDisks(
      platform::VolumeProbe::live(), desktop::homeVolumeName(),
      [](dev_t device) { return desktop::deviceLabel(device, "/dev/disk/by-label"); });
  desk.needShown(tree, !disks.empty() && spinFor([&] {
                   return std::all_of(disks.begin(), disks.end(), [&](const app::views::firstrun::FRDisk& d) {
                     return shows(startsWith(QString::fromStdString(d.name) + ", "));
              });
            }),
            "the storage card lists this system's " + std::to_string(disks.size()) + " disk(s), " +
                (disks.empty() ? std::string() : disks.front().name) + " first");
  const QString atelier = QString::fromUtf8(kAtelier.name.c_str());
  const QString ready = atelier + " is ready in Files.";
  const QString notYet = atelier + QStringLiteral(" shows in Files once it\u2019s mounted.");
  // The drive may be mounted before the card shows or only later: the card says which.
  const bool used = spinFor([&] {
    if (!pressWhenShown(tree, [](const QString& n) { return n.startsWith("Use ") && n != "Use a different account"; }))
      return false;
    return spinFor([&] { return shows(startsWith(ready)) || shows(startsWith(notYet)); }, 5);
  });
  desk.needShown(tree, used,
                 "its Use key is pressed, and the all-set card says " + ready.toStdString() + " or " + notYet.toStdString());

  // Meanwhile the person mounts the drive from the tray, so Files has a folder to show.
  desk.need(tray.press([](const QString& n) { return n == "Drives" || n.startsWith("Drives,"); }),
            "the tray's Drives tab is pressed");
  desk.need(spinFor([&] {
              if (mounted(kAtelier.id)) return true;
              if (spinFor([&] { return mounted(kAtelier.id); }, 10)) return true;
              if (const auto mount = tree.named(kProgramName, "Mount " + atelier); mount && mount->enabled)
                (void)tree.press(*mount);
              return false;
            }),
            "Atelier is mounted from the tray at " + mountPoint(kAtelier.id));
  // The card follows the mount while it shows.
  desk.needShown(tree, spinFor([&] { return shows(startsWith(ready)) && !shows(startsWith(notYet)); }),
                 "with Atelier mounted, the all-set card says " + ready.toStdString());
  const size_t calls = desk.fileManagerCalls().size();
  desk.needShown(tree, pressWhenShown(tree, [](const QString& n) { return n == "Open in Files"; }),
                 "the all-set card's Open in Files is pressed");
  const std::string folder = "file://" + mountPoint(kAtelier.id);
  desk.check(spinFor([&] {
               const auto all = desk.fileManagerCalls();
               for (size_t i = calls; i < all.size(); ++i)
                 if (all[i] == "ShowFolders " + folder) return true;
               return false;
             }),
             "the file manager is asked to show the drive's folder " + folder);
  for (const std::string& c : desk.fileManagerCalls()) g_report << "   file manager: " << c << "\n";
  desk.needShown(tree, spinFor([&] { return !named("Show me around") && shows(startsWith(atelier + ", ")); }),
                 "the first run ends, and the window shows the shell with Atelier in its rail");
  const desktop::Defaults defaults(desktop::AppPlaces::fromEnvironment().defaultsFile());
  desk.check(defaults.boolValue("firstRun.storageAsked") == true, "defaults.json holds firstRun.storageAsked = true");

  desk.need(desk.quitProgram(), "the program quits");
  if (mounted(kAtelier.id))
    desk.check(desktop::Mounter::forThisMachine().unmount(mountPoint(kAtelier.id)).status == 0, "the drive unmounts");
  desk.need(desk.startProgram(), "the program starts again");
  ProgramTray again = desk.tray(tree, 2);
  desk.need(again.pressNamed(QStringLiteral("Open PELK DRIVE")), "the tray's Open PELK DRIVE is pressed again");
  desk.needShown(tree, spinFor([&] { return shows(startsWith(atelier + ", ")); }) && !shows(startsWith("Step ")),
                 "after the restart the window opens on the shell, no first run");
  logHasNoError(desk, windowFrom);
}

// A fresh home with no drive, signed in by a person of no organisation: the door's Sign in goes to
// the browser, played at the stand-in as Ben; the who card takes "A studio or business" and
// Continue; the name card takes the typed name and its Set up founds the organisation at the
// gateway; the storage card's Use; the all-set card names the organisation and its Make a drive
// ends the first run in the new-drive sheet over the shell.
void theFounding(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  desk.gateway().add_person({"id_ben", "ben@example.test", std::string("Ben"), {}, true, {}, {}});
  ProgramTray tray = desk.tray(tree);
  spine::testing::Computer& computer = desk.first();
  auto named = [&](const QString& name) { return tree.named(kProgramName, name).has_value(); };
  auto is = [](const QString& name) { return [name](const QString& n) { return n == name; }; };

  desk.need(tray.pressNamed(QStringLiteral("Open PELK DRIVE")), "the tray's Open PELK DRIVE is pressed");
  desk.needShown(tree, spinFor([&] { return named("Sign in"); }), "the window shows the first run's door");
  const size_t windowFrom = desk.programLog().size();
  spinFor([&] { return !tray.open(); }, 10);
  const size_t before = computer.opened().size();
  desk.needShown(tree, pressWhenShown(tree, is("Sign in")), "the door's Sign in is pressed");
  desk.playBrowser(computer, before, "id_ben");

  const QString business = QStringLiteral("A studio or business");
  desk.needShown(tree, spinFor([&] { return named(business) && named("Just me"); }),
                 "a person of no organisation is asked who it is for");
  desk.needShown(tree, pressWhenShown(tree, is(business)), "A studio or business is picked");
  desk.needShown(tree, pressWhenShown(tree, is("Continue")), "the who card's Continue is pressed");
  desk.needShown(tree, spinFor([&] { return named("Business name"); }), "the name card asks for the business name");
  const std::string org = "Studio Nord";
  desk.need(desk.clickNamed(tree, QStringLiteral("Business name")), "the name field is clicked");
  desk.need(desk.typeOver(org), "the name " + org + " is typed");
  const QString setUp = "Set up " + QString::fromStdString(org);
  desk.needShown(tree, pressWhenShown(tree, is(setUp)), "the name card's " + setUp.toStdString() + " is pressed");

  auto useKey = [](const QString& n) { return n.startsWith("Use ") && n != "Use a different account"; };
  const QString ready = QString::fromStdString(org) + " is ready.";
  const bool used = spinFor([&] {
    if (!pressWhenShown(tree, useKey)) return false;
    return spinFor([&] { return named(ready); }, 5);
  });
  desk.needShown(tree, used, "founded, the storage card's Use is pressed and the all-set card says " + ready.toStdString());
  desk.check(named("You're signed in. Make your first drive to begin."), "and asks for the first drive");
  desk.needShown(tree, pressWhenShown(tree, is("Make a drive")), "the all-set card's Make a drive is pressed");
  desk.needShown(tree, spinFor([&] { return named("Name your drive") && !named(ready); }),
                 "the first run ends in the new-drive sheet, which asks for the drive's name");
  const desktop::Defaults defaults(desktop::AppPlaces::fromEnvironment().defaultsFile());
  desk.check(defaults.boolValue("firstRun.storageAsked") == true, "defaults.json holds firstRun.storageAsked = true");
  logHasNoError(desk, windowFrom);
}

void theTeam(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  // The person desktop's organisation, where Ana runs the team and Bo is a Member.
  const std::string org = "org-acme";
  desk.gateway().add_member(org, "id_ana", "owner");
  desk.gateway().add_person({"id_bo", "bo@example.test", std::string("Bo"), {}, {}, {}, {}});
  desk.gateway().add_member(org, "id_bo", "member");
  desk.gateway().add_drive(org, kAtelier.id, kAtelier.name);
  ProgramTray tray = desk.tray(tree);
  desk.signIn(tray);
  auto startsWith = [](const QString& start) { return [start](const QString& n) { return n.startsWith(start); }; };
  auto pressFirst = [&](const std::function<bool(const QString&)>& matches) {
    return spinFor([&] {
      const auto node = tree.find(kProgramName, matches);
      return node && tree.press(*node);
    });
  };

  const size_t windowFrom = desk.programLog().size();
  desk.need(tray.pressNamed(QStringLiteral("Open PELK DRIVE")), "the tray's Open PELK DRIVE is pressed");
  desk.needShown(tree, pressFirst(startsWith("Workspace: ")), "the window bar's workspace pill is pressed");
  desk.needShown(tree, pressFirst([](const QString& n) { return n == "Team"; }), "the workspace list's Team is pressed");
  desk.needShown(tree, spinFor([&] {
                   return tree.named(kProgramName, QStringLiteral("Bo, bo@example.test, Member")) &&
                          tree.named(kProgramName, QStringLiteral("Ana (you), ana@example.test, Owner"));
                 }),
                 "the People tab lists Ana (you) as the Owner and Bo as a Member, read from the stand-in");

  // Bo's card; the rail's Guest asks first, and only its verb sends.
  const auto roleChanges = [&] {
    size_t n = 0;
    for (const auto& r : desk.gateway().requests("orgs/{id}/people/{identity}"))
      if (r.method == "PATCH" && r.target.find("id_bo") != std::string::npos) ++n;
    return n;
  };
  desk.needShown(tree, pressFirst([](const QString& n) { return n == "Bo, bo@example.test, Member"; }),
                 "Bo's row is pressed");
  desk.needShown(tree, pressFirst([](const QString& n) { return n == "Guest"; }), "the card's rail's Guest is pressed");
  desk.needShown(tree, spinFor([&] { return tree.named(kProgramName, QStringLiteral("Make Bo a Guest")).has_value(); }),
                 "the confirmation asks \"Make Bo a Guest\"");
  desk.check(roleChanges() == 0, "nothing is sent before the confirmation's verb");
  desk.needShown(tree, pressFirst([](const QString& n) { return n == "Make Bo a Guest"; }),
                 "the confirmation's Make Bo a Guest is pressed");
  desk.check(spinFor([&] { return roleChanges() == 1; }), "the stand-in is asked once to make Bo a Guest");
  desk.needShown(tree, spinFor([&] { return tree.named(kProgramName, QStringLiteral("Bo, bo@example.test, Guest")).has_value(); }),
                 "the list reloads with Bo a Guest, as the stand-in's page now says");

  // The invite sheet: a Member's address, Send, and the invite's own sentence.
  desk.needShown(tree, pressFirst(startsWith("Invite someone to ")), "the People tab's Invite is pressed");
  desk.needShown(tree, spinFor([&] {
                   const auto field = tree.named(kProgramName, QStringLiteral("Email address"));
                   const auto at = field ? tree.middle(*field) : std::nullopt;
                   return at && pointer(desk, *at, {"click", "1"});
                 }),
                 "the invite sheet shows and its address field is clicked");
  desk.need(desk.run({"/usr/bin/xdotool", "type", "--delay", "30", "cy@example.test"}) == 0, "cy@example.test is typed");
  const std::string invited =
      "Invited cy@example.test. They sign in with that address, then you approve their device here.";
  desk.needShown(tree, pressFirst([](const QString& n) { return n == "Send invite"; }), "Send invite is pressed");
  if (!desk.check(spinFor([&] { return tree.named(kProgramName, QString::fromStdString(invited)).has_value(); }),
                  "the sheet says \"" + invited + "\"")) {
    for (const auto& node : tree.shown(kProgramName))
      if (node.name.contains(QStringLiteral("cy@")) || node.name.contains(QStringLiteral("nvite")))
        g_report << "   shown: " << node.name.toStdString() << "\n";
  }
  desk.check(desk.gateway().requests("orgs/{id}/invites").size() == 1, "the stand-in is asked to invite once");

  // An Admin's address: the rail's Admin, pressed inside the sheet (the card behind has an Admin
  // of its own); the stand-in wants a fresh sign-in first, which the sheet over the window asks
  // for, and the invite goes once more with the new sign-in's token.
  const QString dan = QStringLiteral("dan@example.test");
  desk.needShown(tree, spinFor([&] {
                   const auto sheet = tree.find(kProgramName, [](const QString& n) {
                     return n.startsWith("Invite to ") && n.endsWith(", dialog");
                   });
                   if (!sheet) return false;
                   for (const auto& node : tree.shownUnder(*sheet))
                     if (node.enabled && node.name == "Admin" && tree.press(node)) return true;
                   return false;
                 }),
                 "the invite sheet's Admin is pressed");
  desk.need(desk.clickNamed(tree, QStringLiteral("Email address")), "the address field is clicked");
  desk.need(desk.typeOver(dan.toStdString()), "dan@example.test is typed over cy's address");
  spine::testing::Computer& computer = desk.first();
  const size_t before = computer.opened().size();
  desk.needShown(tree, pressFirst([](const QString& n) { return n == "Send invite"; }), "Send invite is pressed for Dan");
  const QString again = "Sign in again to invite " + dan + " as an Admin";
  desk.needShown(tree, spinFor([&] { return tree.named(kProgramName, again).has_value(); }),
                 "the fresh sign-in sheet comes up: \"" + again.toStdString() + "\"");
  desk.needShown(tree, pressWhenShown(tree, [](const QString& n) { return n == "Sign in again"; }),
                 "its Sign in again is pressed");
  desk.playBrowser(computer, before);
  const std::string invitedAdmin =
      "Invited dan@example.test as an Admin. They sign in with that address, then you approve their device here.";
  desk.needShown(tree, spinFor([&] { return tree.named(kProgramName, QString::fromStdString(invitedAdmin)).has_value(); }),
                 "the sheet says \"" + invitedAdmin + "\"");
  std::vector<QJsonObject> toDan;
  for (const auto& r : desk.gateway().requests("orgs/{id}/invites")) {
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
    if (body.value("email").toString() == dan) toDan.push_back(body);
  }
  desk.check(toDan.size() == 2, "Dan's invite is sent twice: first without a token, then with the fresh one");
  if (toDan.size() == 2) {
    desk.check(toDan[0].value("role").toString() == "admin" && toDan[1].value("role").toString() == "admin",
               "both ask for an Admin");
    desk.check(!toDan[0].contains("sign_in_token"), "the first goes without a sign-in token");
    // The stand-in takes only a live sign-in token of the inviter, so the 201 above says it was Ana's.
    desk.check(!toDan[1].value("sign_in_token").toString().isEmpty(), "the second carries the fresh sign-in's token");
  }
  // The sheet's own Close (the window has one too).
  desk.needShown(tree, spinFor([&] {
                   const auto sheet = tree.find(kProgramName, [](const QString& n) {
                     return n.startsWith("Invite to ") && n.endsWith(", dialog");
                   });
                   if (!sheet) return false;
                   for (const auto& node : tree.shownUnder(*sheet))
                     if (node.enabled && node.name == "Close" && tree.press(node)) return true;
                   return false;
                 }),
                 "the invite sheet's Close is pressed");

  // General: the stepper to 3 (the stand-in starts each team at 2), Save, the sentence and the
  // count read back from the stand-in.
  // The fresh sign-in left the window on the account; back to the team place.
  desk.needShown(tree, pressFirst(startsWith("Workspace: ")), "the window bar's workspace pill is pressed");
  desk.needShown(tree, pressFirst([](const QString& n) { return n == "Team"; }), "the workspace list's Team is pressed");
  desk.needShown(tree, pressFirst([](const QString& n) { return n == "General"; }), "the sidebar's General is pressed");
  desk.needShown(tree, spinFor([&] {
                   const auto stepper = tree.named(kProgramName, QStringLiteral("Devices a Guest may use"));
                   return stepper && tree.act(*stepper, QStringLiteral("Increase"));
                 }),
                 "the stepper is stepped up once");
  desk.needShown(tree, spinFor([&] {
                   // The count's Save is the card's last; the name's stands disabled above it.
                   std::optional<AccessibleTree::Node> last;
                   for (const auto& node : tree.shown(kProgramName))
                     if (node.name == "Save" && node.enabled) last = node;
                   return last && tree.press(*last);
                 }),
                 "the guest count's Save is pressed");
  const bool said = spinFor([&] { return tree.named(kProgramName, QStringLiteral("Saved. A Guest may use 3 devices.")).has_value(); });
  if (!said)
    for (const auto& r : desk.gateway().requests("orgs/{id}/guest-mac-limit")) g_report << "   asked: " << r.method << " " << r.body << "\n";
  desk.needShown(tree, said, "the tab says \"Saved. A Guest may use 3 devices.\"");
  bool putThree = false;
  for (const auto& r : desk.gateway().requests("orgs/{id}/guest-mac-limit"))
    if (r.method == "PUT" && QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object().value("limit").toInt() == 3)
      putThree = true;
  desk.check(putThree, "the stand-in is sent PUT {\"limit\": 3}");
  desk.needShown(tree, spinFor([&] { return tree.named(kProgramName, QStringLiteral("3")).has_value(); }),
                 "the count reads 3 once the organization is read again");
  desk.picture(g_places.work + "/pictures", "team-general-saved");

  // Plan, with an Admin on the team: the transfer is still to come.
  desk.gateway().add_person({"id_ed", "ed@example.test", std::string("Ed"), {}, {}, {}, {}});
  desk.gateway().add_member(org, "id_ed", "admin");
  desk.needShown(tree, pressFirst([](const QString& n) { return n == "Plan"; }), "the sidebar's Plan is pressed");
  desk.needShown(tree, spinFor([&] {
                   bool soon = false;
                   for (const auto& node : tree.shown(kProgramName)) {
                     if (node.name == "Coming soon") soon = true;
                     if (node.name == "Transfer\u2026") return soon;
                   }
                   return false;
                 }),
                 "Plan shows Transfer\u2026 beside Coming soon");
  // Disabled: pressed, it opens no transfer sheet, which would still stand once People shows.
  if (const auto transfer = tree.named(kProgramName, QStringLiteral("Transfer\u2026"))) (void)tree.press(*transfer);
  desk.needShown(tree, pressFirst([](const QString& n) { return n == "People"; }), "the sidebar's People is pressed");
  desk.needShown(tree, spinFor([&] { return tree.named(kProgramName, QStringLiteral("Bo, bo@example.test, Guest")).has_value(); }),
                 "the People tab shows again");
  desk.check(!tree.find(kProgramName, [](const QString& n) { return n.startsWith("Transfer ownership of "); }),
             "Transfer\u2026 opened no sheet: the transfer is still to come");

  // Ana made a Member elsewhere while the program is closed: after a restart the stored session
  // takes the role the stand-in gives now, and the Team page keeps to People.
  desk.need(desk.quitProgram(), "the program quits");
  if (mounted(kAtelier.id))
    desk.check(desktop::Mounter::forThisMachine().unmount(mountPoint(kAtelier.id)).status == 0, "the drive unmounts");
  desk.gateway().add_member(org, "id_ana", "member");
  desk.need(desk.startProgram(), "the program starts again, Ana a Member at the stand-in");
  ProgramTray restarted = desk.tray(tree, 2);
  desk.need(restarted.pressNamed(QStringLiteral("Open PELK DRIVE")), "the tray's Open PELK DRIVE is pressed again");
  desk.needShown(tree, pressFirst(startsWith("Workspace: ")), "the window bar's workspace pill is pressed");
  desk.needShown(tree, pressFirst([](const QString& n) { return n == "Team"; }), "the workspace list's Team is pressed");
  const bool peopleAlone = spinFor([&] {
    if (!tree.named(kProgramName, QStringLiteral("Ana (you), ana@example.test, Member"))) return false;
    for (const auto& node : tree.shown(kProgramName))
      if (node.name == "General" || node.name == "Sharing" || node.name == "Activity" || node.name == "Plan") return false;
    return true;
  });
  if (!peopleAlone)
    for (const auto& node : tree.shown(kProgramName))
      if (node.name.startsWith("Ana") || node.name == "General" || node.name == "Plan" || node.name.startsWith("Workspace"))
        g_report << "   shown: " << node.name.toStdString() << "\n";
  desk.needShown(tree, peopleAlone, "after the restart the Team page shows People alone, Ana (you) a Member");

  logHasNoError(desk, windowFrom);
}

// ---- Share links ----

void theShare(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  // The stand-in knows Atelier in the person's organisation, so its Access tab reads its people.
  desk.gateway().add_drive("org-acme", kAtelier.id, kAtelier.name);
  ProgramTray tray = desk.tray(tree);
  Shares shares(desk);
  const size_t windowFrom = openOnAtelier(desk, tree, tray, shares);
  auto shown = [&](const QString& name) { return tree.named(kProgramName, name).has_value(); };
  auto pressNamed = [&](const QString& name) {
    return spinFor([&] {
      const auto node = tree.named(kProgramName, name);
      return node && node->enabled && tree.press(*node);
    });
  };
  const QString notes = QStringLiteral("Notes.txt");
  const QString onTheirWay = QStringLiteral("Links are on their way");
  const QStringList texts{
      onTheirWay,
      QStringLiteral("Links aren\u2019t in this version of PELK DRIVE yet. When they arrive, you make them here and "
                     "every link you send shows on this page."),
      QStringLiteral("Until then, give a teammate access to the drive and they open it in their own Files."),
      QStringLiteral("Give a teammate access instead"), QStringLiteral("Done")};
  // No link exists in this version, so the sheet says nothing of how a link's key travels.
  const QString keyTravels =
      QStringLiteral("End-to-end encrypted. The key travels in the link, so PELK DRIVE\u2019s servers never see it.");
  auto sheetUp = [&] { return std::all_of(texts.begin(), texts.end(), shown) && shown(QStringLiteral("Notes.txt, dialog")); };
  // The Access tab's own key to the roles guide.
  const QString access = QStringLiteral("What can each role do?");

  desk.needShown(tree, fromItemMenu(desk, tree, notes, kUploaded, QStringLiteral("Share\u2026")),
                 "Notes.txt is uploaded, and Share… is pressed in its menu");
  desk.needShown(tree, spinFor(sheetUp),
                 "the share sheet shows for Notes.txt: links are on their way, until then a teammate's access in their "
                 "own Files, Give a teammate access instead and Done");
  desk.picture(g_places.work + "/pictures", "share-sheet");
  desk.check(!shown(keyTravels), "the sheet says nothing of a link's key, with no link to carry it");
  desk.check(!shown(QStringLiteral("Copy link")) && !shown(QStringLiteral("Send")), "the sheet has no link to copy and no Send");
  desk.need(desk.run({"/usr/bin/xdotool", "key", "Escape"}) == 0 && spinFor([&] { return !shown(texts[0]); }),
            "Escape closes the sheet");
  desk.check(rowSaysOneOf(tree, notes, {}), "the window still lists Notes.txt once the sheet is gone");

  desk.needShown(tree, fromItemMenu(desk, tree, notes, {}, QStringLiteral("Share\u2026")), "Share… is pressed again");
  desk.needShown(tree, spinFor(sheetUp), "the share sheet shows again");
  desk.needShown(tree, pressNamed(texts[3]), "its Give a teammate access instead is pressed");
  desk.needShown(tree, spinFor([&] { return shown(access) && !shown(texts[0]); }),
                 "the sheet is gone and Atelier's Access tab shows");

  desk.needShown(tree, desk.clickNamed(tree, QStringLiteral("Atelier menu")), "the title row's Atelier menu is pressed");
  desk.needShown(tree, pressNamed(QStringLiteral("Links")), "its Links is pressed");
  desk.needShown(tree, spinFor([&] { return shown(onTheirWay) && shown(QStringLiteral("Links to files and folders on Atelier")); }),
                 "the links page says links are on their way, on Atelier");
  desk.picture(g_places.work + "/pictures", "share-links-page");
  desk.needShown(tree, pressNamed(QStringLiteral("Give a teammate access")), "its Give a teammate access is pressed");
  desk.needShown(tree, spinFor([&] { return shown(access) && !shown(onTheirWay); }), "Atelier's Access tab shows");

  desk.need(tray.show(), "the tray shows");
  desk.need(tray.press([](const QString& n) { return n == "Share" || n.startsWith("Share,"); }), "the tray's Share tab is pressed");
  desk.check(tray.waitForNamed(QStringLiteral("Links and reviews you send land here, with who opened them. Links are on "
                                              "their way to PELK DRIVE."))
                 .has_value(),
             "the tray's Share tab still says links are on their way to PELK DRIVE");
  logHasNoError(desk, windowFrom);
}

int scenario(const std::string& script) {
  int argc = 1;
  char name[] = "pelk-window-scenario";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  {
    PersonDesktop desk(g_steps, g_places);
    if (desk.ready() && desk.startProgram()) {
      try {
        if (script == "actions") theActions(desk);
        else if (script == "firstrun") theFirstRun(desk);
        else if (script == "founding") theFounding(desk);
        else if (script == "team") theTeam(desk);
        else if (script == "share") theShare(desk);
        else theWindow(desk);
      } catch (const spine::testing::Stopped&) {
      }
    }
  }
  return g_steps.failed() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string script = argc == 4 ? argv[2] : "";
  if (script != "window" && script != "actions" && script != "firstrun" && script != "founding" &&
      script != "team" && script != "share") {
    std::fprintf(stderr, "usage: pelk-window-scenario --namespace|--scenario window|actions|firstrun|founding|team|share WORK\n");
    return 2;
  }
  const std::string mode = argv[1];
  g_places.work = argv[3];
  g_report.open(g_places.work + "/report", std::ios::app);
  if (mode == "--namespace")
    return spine::testing::enterDesktop(g_steps, g_places, script,
                                        script == "founding" ? std::vector<spine::testing::LaidDrive>{}
                                        : script == "firstrun" || script == "team" ? std::vector{kAtelier}
                                                                                     : std::vector{kAtelier, kStudio});
  if (mode == "--scenario") return scenario(script);
  return 2;
}

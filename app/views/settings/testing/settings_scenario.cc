// pelk-settings-scenario: the file manager's two questions and the Settings… command used as a
// person would, through the application's own program, in namespaces of its own, on a person's
// desktop (app/spine/testing/person_desktop.h):
//   pelk-settings-scenario --namespace settings WORK   (as root, in a fresh network and mount namespace)
// lays a home with the drive Studio under WORK and runs itself on that desktop:
//   pelk-settings-scenario --scenario settings WORK
// Another computer saves Notes.txt on Studio twice through the SMB server and the program signs in
// from its tray. A second start of the program with a confirm-online-only link reaches the running
// copy, which asks in a window of its own; Make Online Only, pressed through the accessible tree,
// sends OnlineOnlyConfirmed with the token, lower case as it came, which a listener on the session
// bus records. Nine more questions are closed by the desktop, one after another, as its window
// manager closes a window for Alt+F4; each later one is still asked, and of the tenth, answered,
// the listener hears the token and nothing for the closed ones. A versions link for Notes.txt
// opens the main window's versions sheet on it; Ctrl+, pressed through the X server in that window
// opens the settings place. Every check is one line of WORK/report; the exit status is 0 when
// every check passed.
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/mounting/mount_rules.h"
#include "app/spine/testing/person_desktop.h"
#include "platform/desktop/app_places.h"
#include "platform/desktop/testing/window_close_request.h"
#include "platform/files.h"
#include "testing/child_program.h"

namespace {

using namespace pelk;
using spine::testing::AccessibleTree;
using spine::testing::kProgramName;
using spine::testing::PersonDesktop;
using spine::testing::spinFor;

const spine::testing::LaidDrive kStudio{"01hzx3q9m8bcdefghjkmnpqrst", "Studio", "studio", 's'};
const std::string kToken = "6f9619ff-8b86-d011-b42d-00c04fc964ff";
const std::string kVersionsToken = "1B4E28BA-2FA1-11D2-883F-0016D3CCA427";

spine::testing::DesktopPlaces g_places;
std::ofstream g_report;
mounting::testing::ScenarioReport g_steps(g_report);

// What the file manager's extension would hear: every OnlineOnlyConfirmed on the session bus.
class Listener : public QObject {
  Q_OBJECT
 public:
  explicit Listener(const QString& address) {
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("listener"));
    ok = bus.isConnected() &&
         bus.connect(QString(), QStringLiteral("/com/omberlux/pelkos/finder"),
                     QStringLiteral("com.omberlux.pelkos.finder"), QStringLiteral("OnlineOnlyConfirmed"), this,
                     SLOT(heard(QString)));
  }
  bool ok = false;
  QStringList tokens;
 public slots:
  void heard(const QString& token) { tokens << token; }
};

// A question whose window the desktop closed (its title bar's button, Alt+F4) is a no: nine in a
// row, more than the program keeps open at once, each closed before the next is asked; each
// later one is still asked, and the tenth, answered, is the one answer the extension hears.
void theClosedQuestions(PersonDesktop& desk, AccessibleTree& tree, Listener& listener) {
  const int before = int(listener.tokens.size());
  QString answered;
  for (int n = 1; n <= 10; ++n) {
    const std::string number = std::to_string(n);
    const std::string name = "Draft-" + number + ".txt";
    // A fresh token for each, as the extension makes one for each question it hands on.
    const std::string token = "1b4e28ba-2fa1-11d2-883f-0016d3cca4" + std::string(n < 10 ? "0" : "") + number;
    const QString title = QString::fromStdString("Make " + name + " online only?");
    desk.need(desk.handLink(desk.first(),
                            "pelkdrive://confirm-online-only?token=" + token + "&bytes=4096&name=" + name,
                            "question " + number + ": a second start hands its confirm-online-only link on"),
              "question " + number + "'s link is handed on");
    desk.needShown(tree, spinFor([&] { return PersonDesktop::shows(tree, title); }),
                   "question " + number + ": the program asks " + title.toStdString() + " in a window of its own");
    desk.pictureWhenStill(tree, title, "closed-questions-" + number);
    if (n == 10) {
      answered = QString::fromStdString(token);
      desk.needShown(tree, spinFor([&] { return PersonDesktop::pressAfter(tree, title, QStringLiteral("Make Online Only")); }),
                     "question 10: its Make Online Only is pressed");
    } else {
      // Asked once, as a person presses Alt+F4 once: the program must act on that one request.
      // It can be made once the X server shows the window mapped and listing WM_DELETE_WINDOW,
      // which may come a moment after the accessible tree shows it.
      std::string why;
      const bool asked = spinFor([&] {
        why = desktop::testing::requestWindowClose(title.toStdString());
        return why.empty();
      });
      desk.need(asked, "question " + number + ": the desktop asks its window to close, as Alt+F4 does " + why);
    }
    const bool gone = spinFor([&] { return !PersonDesktop::shows(tree, title); });
    if (!gone) {
      for (const desktop::testing::ShownWindow& w : desktop::testing::shownWindows())
        g_report << "   the X server shows window " << w.id << " '" << w.title << "'\n";
    }
    desk.needShown(tree, gone, "question " + number + ": its window goes");
  }
  // A closed question taken for a yes would have been heard while the later ones were asked.
  const bool heard = spinFor([&] { return int(listener.tokens.size()) > before; }) &&
                     listener.tokens.mid(before) == QStringList{answered};
  desk.check(heard, "after nine closed questions the tenth's Make Online Only is heard, and nothing for the closed ones (" +
                        listener.tokens.mid(before).join(QLatin1Char(',')).toStdString() + ")");
}

void theQuestionsAndTheCommand(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  Listener listener(desk.session());
  desk.need(listener.ok, "a listener hears the session bus for the extension's answer");
  spine::testing::ProgramTray tray = desk.tray(tree);
  // Saved before the sign-in, twice: the drive's index holds both when the window asks.
  desk.need(desk.putOnDrive(kStudio.id, "Notes.txt", "first draft\n", "another computer saves Notes.txt on Studio"),
            "Notes.txt is saved on Studio");
  desk.need(desk.putOnDrive(kStudio.id, "Notes.txt", "second draft, longer\n", "another computer saves Notes.txt on Studio"),
            "Notes.txt is saved again");
  desk.signIn(tray);

  // The question, from a second start as the extension's link opens one.
  desk.need(desk.handLink(desk.first(),
                          "pelkdrive://confirm-online-only?token=" + kToken + "&bytes=1500000&name=Notes.txt",
                          "a second start hands the confirm-online-only link to the running copy"),
            "the link is handed on");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::shows(tree, QStringLiteral("Make Notes.txt online only?")); }),
                 "the program asks Make Notes.txt online only? in a window of its own");
  const auto confirm = [](const QString& n) { return n == "Make Online Only"; };
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, confirm); }), "Make Online Only is pressed");
  const bool heard = spinFor([&] { return !listener.tokens.isEmpty(); }) &&
                     listener.tokens == QStringList{QString::fromStdString(kToken)};
  desk.check(heard, "the listener hears one OnlineOnlyConfirmed with the token as it came (" +
                        listener.tokens.join(QLatin1Char(',')).toStdString() + ")");
  desk.check(spinFor([&] { return !PersonDesktop::shows(tree, QStringLiteral("Make Notes.txt online only?")); }),
             "the question's window goes");
  theClosedQuestions(desk, tree, listener);

  // The versions of the file, asked as the extension asks.
  const std::string socket = "drive-" + kStudio.id.substr(kStudio.id.size() - 8) + ".sock";
  desk.need(desk.handLink(desk.first(),
                          "pelkdrive://versions?token=" + kVersionsToken + "&drive=" + socket + "&path=/Notes.txt",
                          "a second start hands the versions link to the running copy"),
            "the versions link is handed on");
  desk.needShown(tree, spinFor([&] {
                   for (const AccessibleTree::Node& n : tree.shown(kProgramName))
                     if (n.name.endsWith(QStringLiteral(", Current"))) return true;
              return false;
            }),
            "the window's versions sheet shows Notes.txt's current version");

  // Ctrl+, in the window, which the versions link brought forward: the settings place.
  desk.needShown(tree, spinFor([&] {
                   return desk.run({"/usr/bin/xdotool", "key", "ctrl+comma"}) == 0 &&
                          spinFor([&] { return PersonDesktop::shows(tree, QStringLiteral("Settings section")); }, 10);
            }),
            "Ctrl+, opens the settings place, its sidebar the Settings section");
  desk.check(PersonDesktop::shows(tree, QStringLiteral("General")) && PersonDesktop::shows(tree, QStringLiteral("Storage")) &&
                 PersonDesktop::shows(tree, QStringLiteral("Updates")) && PersonDesktop::shows(tree, QStringLiteral("Support")),
             "the sidebar lists General, Storage, Updates and Support");
}

}  // namespace

int main(int argc, char** argv) {
  spine::testing::ScenarioProgram program{"pelk-settings-scenario", "settings",
                                          {kStudio}, {}, [] { spine::testing::onPersonDesktop(g_steps, g_places, theQuestionsAndTheCommand); }};
  return spine::testing::runScenarioProgram(argc, argv, program, g_places, g_report, g_steps);
}

#include "settings_scenario.moc"

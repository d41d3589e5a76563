// pelk-drives-scenario: a team's drives as their Owner uses them, through the application's own
// program, in namespaces of its own, on a person's desktop (app/spine/testing/person_desktop.h):
//   pelk-drives-scenario --namespace drives WORK   (as root, in a fresh network and mount namespace)
// lays a home with the drive Studio under WORK and runs itself on that desktop:
//   pelk-drives-scenario --scenario drives WORK
// Ana is the Owner of Acme and Bo a Member there, and the gateway knows Studio as Acme's drive.
// Signed in through the tray, the Settings of Studio's row opens the drive's place; on its Access
// tab Ana adds Bo at Can view: the gateway is asked, its page lists Bo's grant and his row reads
// Can view; she removes him again and the removal names his grant. Then the rail's New drive makes
// Film in a colour, for only the people she adds, with Bo at Can view: the gateway holds the drive
// and Bo's grant without an end; the program adds Film to this device, starts the daemon again to
// serve it, the rail lists Film and the window lands on its page; mounted from its page, a file
// another computer puts on it shows there. The program's log has no error line outside the
// daemon's restart. Every check is one line of WORK/report; the exit status is 0 when every check
// passed.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/spine/testing/person_desktop.h"
#include "testing/child_program.h"

namespace {

using namespace pelk;
using spine::testing::AccessibleTree;
using spine::testing::kProgramName;
using spine::testing::PersonDesktop;
using spine::testing::ProgramTray;
using spine::testing::spinFor;

const spine::testing::LaidDrive kStudio{"01hzx3q9m8bcdefghjkmnpqrsw", "Studio", "studio", 's'};
constexpr const char* kOrg = "org-acme";

spine::testing::DesktopPlaces g_places;
std::ofstream g_report;
mounting::testing::ScenarioReport g_steps(g_report);

bool startsWith(const QString& name, const QString& start) { return name.startsWith(start); }

// The requests the program made of the gateway: `method` on `target`, in order.
std::vector<standin::Logged> asked(PersonDesktop& desk, const std::string& method, const std::string& target) {
  std::vector<standin::Logged> out;
  for (const auto& r : desk.gateway().requests())
    if (r.method == method && r.target.rfind(target, 0) == 0) out.push_back(r);
  return out;
}

// A drive's people as the gateway's own page lists them to its Owner: identity id to the row's
// grant ("grant_id", "level", "expires_at"); empty when the page could not be read.
std::map<std::string, QJsonObject> grantsAtGateway(PersonDesktop& desk, const std::string& driveID) {
  const std::string token = desk.gateway().sign_in_token("id_ana");
  const auto r = pelk::testing::run_command("curl -sf -H 'Authorization: Bearer " + token + "' '" +
                                            desk.gateway().base() + "/v1/drives/" + driveID + "/people'");
  std::map<std::string, QJsonObject> out;
  if (!r.ok()) return out;
  const QJsonObject page = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  for (const QJsonValue row : page.value("people").toArray()) {
    const QJsonObject person = row.toObject();
    out[person.value("identity_id").toString().toStdString()] = person;
  }
  return out;
}

std::string said(const QJsonObject& row) {
  return QJsonDocument(row).toJson(QJsonDocument::Compact).toStdString();
}

// On Studio's Access tab, Ana adds Bo at Can view, sees his row say so, and removes him.
void theAccessTab(PersonDesktop& desk, AccessibleTree& tree, ProgramTray& tray) {
  const QString studio = QString::fromStdString(kStudio.name);
  desk.need(tray.show(), "the tray window shows");
  desk.needShown(tree, tray.press([](const QString& n) { return n == "Drives" || n.startsWith("Drives,"); }),
                 "the tray's Drives tab is pressed");
  const auto row = tray.waitFor([&](const QString& n) { return n.startsWith(studio + ", "); });
  desk.needShown(tree, row && desk.pointAt(tree, *row), "the pointer moves over Studio's row");
  desk.needShown(tree, tray.pressNamed(studio + " settings"), "the row's Studio settings is pressed");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, QStringLiteral("Access")); }),
                 "the drive's place opens and its Access tab is pressed");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, QStringLiteral("Add people")); }),
                 "the Access tab's Add people is pressed");
  // The search takes what is typed: Olu, who manages every drive already, leaves the matches.
  const auto searched = [&] {
    return PersonDesktop::shows(tree, QStringLiteral("Pick Bo")) &&
           !tree.find(kProgramName, [](const QString& n) { return n.startsWith(QStringLiteral("Olu, ")); });
  };
  const bool narrowed = spinFor([&] {
    return desk.clickNamed(tree, QStringLiteral("Search the team")) && desk.typeOver("bo") && spinFor(searched, 5);
  });
  desk.picture(g_places.work + "/pictures", "drives-access-search");
  desk.needShown(tree, narrowed, "bo typed into the composer's search leaves Bo alone among the matches");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, QStringLiteral("Pick Bo")); }),
                 "Pick Bo is pressed");
  // The levels come in under the picked person, at the window's lower edge or below it (lower still
  // where a notice stands above the page): the person scrolls down to them as to the keys below.
  desk.needShown(tree, spinFor([&] {
                   if (PersonDesktop::pressFirst(tree, QStringLiteral("Can view"))) return true;
                   const auto field = tree.named(kProgramName, QStringLiteral("Search the team"));
                   (void)(field && desk.pointAt(tree, *field) &&
                          desk.run({"/usr/bin/xdotool", "click", "--repeat", "3", "5"}) == 0);
                   return false;
                 }),
                 "the composer's level Can view is pressed");
  // The composer's keys are below the window's edge: the person scrolls the page down to them.
  const bool scrolled = spinFor([&] {
    if (PersonDesktop::shows(tree, QStringLiteral("Add"))) return true;
    const auto field = tree.named(kProgramName, QStringLiteral("Search the team"));
    (void)(field && desk.pointAt(tree, *field) && desk.run({"/usr/bin/xdotool", "click", "--repeat", "3", "5"}) == 0);
    return false;
  });
  desk.needShown(tree, scrolled, "the page scrolls down to the composer's keys");
  desk.picture(g_places.work + "/pictures", "drives-access-composer");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, QStringLiteral("Add")); }),
                 "the composer's Add is pressed");
  desk.needShown(tree, spinFor([&] {
                   return PersonDesktop::pressAfter(tree, QStringLiteral("Add Bo to Studio?"), QStringLiteral("Add"));
                 }),
                 "Add Bo to Studio? is confirmed");
  const std::string people = "/v1/drives/" + kStudio.id + "/people";
  desk.needShown(tree, spinFor([&] { return !asked(desk, "POST", people).empty(); }), "the gateway is asked to add Bo");
  const std::string body = asked(desk, "POST", people).front().body;
  desk.check(body.find("\"id_bo\"") != std::string::npos && body.find("\"view\"") != std::string::npos,
             "the request adds id_bo at view: " + body);
  std::map<std::string, QJsonObject> grants;
  const bool listed = spinFor([&] { return (grants = grantsAtGateway(desk, kStudio.id)).contains("id_bo"); });
  desk.check(listed, "the gateway's page lists Bo's grant: " + (listed ? said(grants["id_bo"]) : ""));
  // Bo's row comes in last, at the window's lower edge or below it: the person scrolls down to it
  // over the rows the way they scrolled to the composer.
  desk.needShown(tree, spinFor([&] {
                   if (tree.find(kProgramName, [](const QString& n) {
                                return n.startsWith(QStringLiteral("Access: Can view")) ||
                                       (n.startsWith(QStringLiteral("Bo")) && n.contains(QStringLiteral("Can view")));
                              }).has_value())
                     return true;
                   const auto row = tree.named(kProgramName, QStringLiteral("Bo"));
                   (void)(row && desk.pointAt(tree, *row) &&
                          desk.run({"/usr/bin/xdotool", "click", "--repeat", "3", "5"}) == 0);
                   return false;
                 }),
                 "Bo's row reads Can view");
  desk.picture(g_places.work + "/pictures", "drives-access-added");

  // Removed from his row's menu, and the removal confirmed.
  const std::string grant = grants["id_bo"].value("grant_id").toString().toStdString();
  desk.needShown(tree, spinFor([&] {
                   return PersonDesktop::pressFirst(tree, [](const QString& n) { return startsWith(n, "More for Bo"); });
                 }),
                 "the More for Bo menu is pressed");
  // A menu's item takes the pointer's click, as the person gives it.
  desk.needShown(tree, desk.clickWhere(tree, [](const QString& n) { return startsWith(n, "Remove from this drive"); }),
                 "its Remove from this drive… is clicked");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::shows(tree, QStringLiteral("Remove Bo from Studio?")); }),
                 "the program asks Remove Bo from Studio?");
  desk.picture(g_places.work + "/pictures", "drives-access-remove");
  desk.needShown(tree, spinFor([&] {
                   return PersonDesktop::pressAfter(tree, QStringLiteral("Remove Bo from Studio?"),
                                                    QStringLiteral("Remove Bo"));
                 }),
                 "its Remove Bo is pressed");
  desk.needShown(tree, spinFor([&] { return !asked(desk, "DELETE", people).empty(); }),
                 "the gateway is asked to remove Bo");
  const standin::Logged removal = asked(desk, "DELETE", people).front();
  desk.check(!grant.empty() && (removal.target.find(grant) != std::string::npos ||
                                removal.body.find(grant) != std::string::npos),
             "the removal names his grant " + grant + ": " + removal.target + " " + removal.body);
  // Bo keeps what the team gives him, without a grant of his own.
  const bool ungranted = spinFor([&] {
    grants = grantsAtGateway(desk, kStudio.id);
    return !grants.empty() && (!grants.contains("id_bo") || grants["id_bo"].value("grant_id").isNull() ||
                               grants["id_bo"].value("grant_id").isUndefined());
  });
  desk.check(ungranted, "the gateway's page lists no grant of Bo's: " +
                            (grants.contains("id_bo") ? said(grants["id_bo"]) : std::string("no row")));
}

// From the rail's New drive, Film for only the people Ana adds, Bo at Can view; shown now, landed
// on and mounted, a file another computer puts lists on its page.
void theNewDrive(PersonDesktop& desk, AccessibleTree& tree, ProgramTray& tray) {
  desk.need(tray.show(), "the tray window shows again");
  desk.needShown(tree, tray.pressNamed(QStringLiteral("Open PELK DRIVE")), "the tray's Open PELK DRIVE is pressed");
  desk.needShown(tree, spinFor([&] {
                   return PersonDesktop::pressFirst(tree, [](const QString& n) { return startsWith(n, "New drive"); });
                 }),
                 "the rail's New drive is pressed");
  desk.needShown(tree, spinFor([&] { return PersonDesktop::shows(tree, QStringLiteral("Name your drive")); }),
                 "the new-drive sheet asks for its name");
  const auto typed = [&] {
    const auto field = tree.named(kProgramName, QStringLiteral("Drive name"));
    return field && tree.text(*field) == QStringLiteral("Film");
  };
  desk.needShown(tree, spinFor([&] {
                   return desk.clickNamed(tree, QStringLiteral("Drive name")) && desk.typeOver("Film") &&
                          spinFor(typed, 5);
                 }),
                 "Film is typed into the Drive name field");
  const auto pressed = [&](const QString& name, const std::string& what) {
    desk.needShown(tree, spinFor([&] { return PersonDesktop::pressFirst(tree, name); }), what);
  };
  pressed(QStringLiteral("Continue"), "the name's Continue is pressed");
  pressed(QStringLiteral("ember"), "the colour ember is picked");
  desk.pictureWhenStill(tree, QStringLiteral("Colours"), "drives-new-colour");
  pressed(QStringLiteral("Continue"), "the colour's Continue is pressed");
  pressed(QStringLiteral("Only people you add"), "Only people you add is picked");
  pressed(QStringLiteral("Bo"), "Bo is picked");
  pressed(QStringLiteral("Can view"), "his level Can view is picked");
  desk.pictureWhenStill(tree, QStringLiteral("Only people you add"), "drives-new-access");
  pressed(QStringLiteral("Continue"), "the access's Continue is pressed");
  desk.pictureWhenStill(tree, QStringLiteral("Create drive"), "drives-new-review");
  pressed(QStringLiteral("Create drive"), "the review's Create drive is pressed");

  const std::string drives = std::string("/v1/orgs/") + kOrg + "/drives";
  desk.needShown(tree, spinFor([&] { return !asked(desk, "POST", drives).empty(); }), "the gateway is asked to make Film");
  const QJsonObject made = QJsonDocument::fromJson(QByteArray::fromStdString(asked(desk, "POST", drives).front().body)).object();
  desk.check(made.value("display_name") == "Film" && made.value("who_can_open") == "added",
             "it names display_name Film for who_can_open added: " + said(made));
  // The new drive's id, from the request that adds its people (Studio's came before).
  std::string film;
  desk.needShown(tree, spinFor([&] {
                   for (const auto& r : asked(desk, "POST", "/v1/drives/")) {
                     const std::string id = r.target.substr(11, r.target.size() - 11 - 7);
                     if (r.target.ends_with("/people") && id != kStudio.id) film = id;
                   }
                   return !film.empty();
                 }),
                 "the gateway is asked to add Bo to the new drive");
  std::map<std::string, QJsonObject> grants;
  const bool granted = spinFor([&] { return (grants = grantsAtGateway(desk, film)).contains("id_bo"); });
  const QJsonObject bo = granted ? grants["id_bo"] : QJsonObject();
  desk.check(granted && bo.value("expires_at").isNull() &&
                 (bo.value("granted_level") == "view" || bo.value("level") == "view"),
             "the gateway holds Bo's grant on Film at view, without an end: " + said(bo));

  // The daemon serves a new drive from its next start: with nothing waiting to upload the program
  // starts it again without asking.
  desk.picture(g_places.work + "/pictures", "drives-new-made");
  desk.check(spinFor([&] {
               const std::string log = desk.programLog();
               return log.find("created drive " + film + "; added here") != std::string::npos &&
                      log.find("restarting com.omberlux.pelkos.daemon for reconnectIdle") != std::string::npos;
             }),
             "the program adds Film to this device and starts the daemon again to serve it");
  desk.needShown(tree, spinFor([&] {
                   return tree.find(kProgramName, [](const QString& n) { return n.startsWith(QStringLiteral("Film, ")); })
                       .has_value();
                 }),
                 "the rail lists Film");
  desk.picture(g_places.work + "/pictures", "drives-new-landed");

  // Mounted from its page; a new drive's first mount can come before its share is served, and the
  // page says to try again in a moment, as a person does.
  desk.needShown(tree, spinFor([&] {
                   if (spine::testing::driveMounted(g_places, film)) return true;
                   (void)PersonDesktop::pressFirst(tree, QStringLiteral("Mount Film"));
                   return spinFor([&] { return spine::testing::driveMounted(g_places, film); }, 10);
                 }),
                 "Film is mounted from its page");
  desk.need(desk.putOnDrive(film, "Cut.txt", "the first cut\n", "another computer puts Cut.txt on Film"),
            "Cut.txt is on Film");
  desk.needShown(tree, spinFor([&] {
                   return tree.find(kProgramName, [](const QString& n) { return n == "Cut.txt" || n.startsWith("Cut.txt, "); })
                       .has_value();
                 }),
                 "Cut.txt lists on Film's page");
  desk.picture(g_places.work + "/pictures", "drives-new-listed");
}

void theDrives(PersonDesktop& desk) {
  AccessibleTree tree(desk.session());
  desk.need(tree.connected(), "the accessibility bus answers " + tree.why().toStdString());
  ProgramTray tray = desk.tray(tree);
  desk.gateway().add_member(kOrg, "id_ana", "owner");
  desk.gateway().add_person({"id_bo", "bo@example.test", std::string("Bo"), {}, {}, {}, {}});
  desk.gateway().add_member(kOrg, "id_bo", "member");
  desk.gateway().add_drive(kOrg, kStudio.id, kStudio.name);
  desk.signIn(tray);
  const size_t from = desk.programLog().size();
  try {
    theAccessTab(desk, tree, tray);
  } catch (const spine::testing::Stopped&) {
  }
  try {
    theNewDrive(desk, tree, tray);
  } catch (const spine::testing::Stopped&) {
  }
  if (g_steps.failed()) desk.first().noteLogs("");
  // While the program restarts the daemon for the new drive, until it has handed the new process
  // this device's keys, a model that asks the daemon then finds its drives closed and says so: that
  // stretch is told apart, and the rest of the log holds no error.
  std::string log = desk.programLog().substr(from);
  const size_t restart = log.find("restarting com.omberlux.pelkos.daemon for ");
  const size_t handed = restart == std::string::npos ? std::string::npos : log.find(" with this Mac's key", restart);
  std::string during;
  if (handed != std::string::npos) {
    during = log.substr(restart, handed - restart);
    log.erase(restart, handed - restart);
  }
  const auto errors = spine::testing::programErrorLines(log);
  desk.check(errors.empty(), "the program's log has no error line after the sign-in, the daemon's restart aside");
  for (const std::string& line : errors) g_report << "   " << line << "\n";
  for (const std::string& line : spine::testing::programErrorLines(during))
    g_report << "   during the restart: " << line.substr(0, 200) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  spine::testing::ScenarioProgram program{"pelk-drives-scenario", "drives", {kStudio}, {}, [] {
                                            spine::testing::onPersonDesktop(g_steps, g_places, theDrives, {},
                                                                            spine::testing::CopysDaemon::trusting);
                                          }};
  return spine::testing::runScenarioProgram(argc, argv, program, g_places, g_report, g_steps);
}

// pelk-hostile-names OUT [dark]: pictures of the main window's root over a folder holding names
// other computers gave: the real root view (ServedWindow) over a drive the built daemon serves (as
// root), a folder "Hostile" made through the daemon with a name the window cannot show as it is
// ("a:b*c?d.txt"), names with a right-to-left override and a line break, a folder with a colon and
// plain neighbours. The window is opened on the folder in the list, and written as
// OUT/hostile-list-<light|dark>-<scale>x.png, the scale being the window's device pixel ratio
// (QT_SCALE_FACTOR=2 gives 2x).
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>

#include <cstdio>
#include <string>
#include <vector>

#include "app/account/testing/qt_loop.h"
#include "app/design/appearance.h"
#include "app/design/environment.h"
#include "app/models/testing/served_save.h"
#include "app/views/main-window/model/view_choice.h"
#include "app/views/main-window/testing/served_window.h"
#include "app/views/main-window/testing/window_plugins.h"

namespace {

using namespace pelk;
using namespace pelk::app;
using namespace pelk::app::views;

int fail(const std::string& why) {
  std::fprintf(stderr, "pelk-hostile-names: %s\n", why.c_str());
  return 1;
}

// Lets the window draw what it was handed: the event loop for a while, frames included.
void settle(int ms) {
  account::testing::spinUntil([] { return false; }, ms);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) return fail("usage: pelk-hostile-names OUT [dark]");
  const std::string out = argv[1];
  const bool dark = argc > 2 && std::string(argv[2]) == "dark";
  design::Appearance::instance()->setSystemDark(dark);

  views::testing::ServedWindow rig(PELKOS_DAEMON_PATH);
  if (const std::string started = rig.start(); !started.empty()) return fail(started + rig.served.log());
  const auto folder = models::testing::makeFolderThroughDaemon(*rig.drive, 0, "Hostile");
  if (!folder.ok()) return fail(folder.error());
  int staged = 0;
  const auto save = [&](uint64_t parent, const std::string& name) {
    const std::string path = rig.served.stage_dir() + "/staged-" + std::to_string(++staged);
    return models::testing::saveIntoThroughDaemon(*rig.drive, parent, name, path, "made on another computer").ok();
  };
  const std::vector<std::string> names = {"a:b*c?d.txt",      "invoice\u202Egpj.exe", "line one\nline two.txt",
                                          "Budget 2025.xlsx", "Call sheet.pdf",       "Day 1 notes.txt",
                                          "Schedule.pdf",     "Script v3.pdf"};
  for (const std::string& name : names) {
    if (!save(*folder, name)) return fail("could not save " + name + rig.served.log());
  }
  const auto odd = models::testing::makeFolderThroughDaemon(*rig.drive, *folder, "odd:folder");
  if (!odd.ok() || !save(*odd, "inside.txt")) return fail("could not make odd:folder");

  rig.view->appeared();
  if (!account::testing::spinUntil([&] { return rig.listed(); })) return fail("the root was never listed");
  MainBrowser& browser = rig.view->browser();
  browser.setTrail({{*folder, "Hostile"}});
  browser.relist(false);
  if (!account::testing::spinUntil([&] { return rig.listed(); })) return fail("Hostile was never listed");

  const std::string look = dark ? "dark" : "light";
  const std::vector<std::pair<MWView, std::string>> views = {{MWView::list, "list"}};
  for (const auto& [view, name] : views) {
    // Each view in a window opened on it, as the window reopens on the view last picked there.
    browser.pickView(view);
    if (!account::testing::spinUntil([&] { return rig.listed(); })) return fail(name + " was never listed");
    if (const std::string opened = rig.open(); !opened.empty()) return fail(opened);
    design::Environment::qmlAttachedProperties(rig.root.get())->setReduceMotion(true);
    settle(3000);
    const std::string scale = std::to_string(static_cast<int>(rig.window->devicePixelRatio())) + "x";
    const QImage picture = rig.window->grabWindow();
    const std::string file = out + "/hostile-" + name + "-" + look + "-" + scale + ".png";
    if (picture.isNull() || !picture.save(QString::fromStdString(file))) return fail("could not write " + file);
    std::printf("%s\n", file.c_str());
    rig.close();
  }
  return 0;
}

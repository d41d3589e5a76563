// accessible-hand: reads and presses a running program's items through the desktop's
// accessibility bus, as a screen reader's user would, so that a script can walk the program to a
// screen without guessing where its buttons are (tools/pictures walks it so).
//
// Usage: accessible-hand APPLICATION list
//        accessible-hand APPLICATION wait NAME [SECONDS]
//        accessible-hand APPLICATION press NAME [SECONDS]
//        accessible-hand APPLICATION where NAME [SECONDS]
//   list    prints every shown item: its name, " [off]" when it is disabled, and its middle on
//           the screen ("@ X,Y") when it says where it is
//   wait    waits until an item is shown whose name is NAME, or starts with NAME when NAME ends
//           in "*"
//   press   waits for an item of that name that is enabled and takes its Press action, and runs it
//   where   waits for that item and prints its middle, "X Y" (for xdotool)
// The session bus is $DBUS_SESSION_BUS_ADDRESS; each wait is 60 seconds unless given. Exits 0 when
// done, 1 with a line saying why otherwise.
#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <optional>

#include "platform/desktop/testing/accessible_tree.h"

namespace {

using pelk::desktop::testing::AccessibleTree;

int fail(const QString& why) {
  std::fprintf(stderr, "accessible-hand: %s\n", qPrintable(why));
  return 1;
}

bool matches(const QString& pattern, const QString& name) {
  if (pattern.endsWith(QLatin1Char('*'))) return name.startsWith(pattern.chopped(1));
  return name == pattern;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments().mid(1);
  const QString usage = QStringLiteral("usage: accessible-hand APPLICATION list | wait|press|where NAME [SECONDS]");
  if (args.size() < 2) return fail(usage);
  const QString application = args.at(0);
  const QString verb = args.at(1);
  const QString session = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  if (session.isEmpty()) return fail(QStringLiteral("there is no DBUS_SESSION_BUS_ADDRESS"));
  AccessibleTree tree(session);
  if (!tree.connected()) return fail(tree.why());

  if (verb == QLatin1String("list")) {
    for (const AccessibleTree::Node& n : tree.shown(application)) {
      if (n.name.isEmpty()) continue;
      const auto at = tree.middle(n);
      std::printf("%s%s%s\n", qPrintable(n.name), n.enabled ? "" : " [off]",
                  at ? qPrintable(QStringLiteral(" @ %1,%2").arg(at->first).arg(at->second)) : "");
    }
    return 0;
  }
  const bool waits = verb == QLatin1String("wait") || verb == QLatin1String("press") || verb == QLatin1String("where");
  if (args.size() < 3 || !waits) return fail(usage);
  const QString pattern = args.at(2);
  const int seconds = args.size() > 3 ? args.at(3).toInt() : 60;
  const bool pressing = verb == QLatin1String("press");
  // Bounded by the time given: a program that is still laying its window out shows the item late.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::optional<AccessibleTree::Node> found;
  for (;;) {
    if (pressing) {
      // A heading can say the same words as the button under it: the first enabled item of that
      // name that takes the press is the one pressed.
      for (const AccessibleTree::Node& n : tree.shown(application))
        if (matches(pattern, n.name) && n.enabled && tree.press(n)) return 0;
    } else {
      found = tree.find(application, [&](const QString& n) { return matches(pattern, n); });
      if (found) break;
    }
    if (std::chrono::steady_clock::now() > until)
      return fail(QStringLiteral("no %1item \"%2\" in %3s").arg(pressing ? "pressable " : "", pattern).arg(seconds));
    QThread::msleep(250);
  }
  if (verb == QLatin1String("where")) {
    const auto at = tree.middle(*found);
    if (!at) return fail(QStringLiteral("\"%1\" does not say where it is").arg(found->name));
    std::printf("%d %d\n", at->first, at->second);
  }
  return 0;
}

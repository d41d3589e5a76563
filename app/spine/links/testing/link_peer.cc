// A copy of the application's link handling alone, for tests with real processes: started with
// links it delivers them to its copy's instance and exits 0, or becomes that instance, prints
// "ready", then each link it routes on its own line (its own links first), and "reopened" for each
// second start without links, until SIGTERM.
#include <QCoreApplication>
#include <csignal>
#include <cstdio>

#include "app/spine/links/link_events.h"
#include "app/spine/links/link_start.h"

int main(int argc, char** argv) {
  using namespace pelk::spine;
  LinkStart start = startLinks(linksOfArguments(argc, argv));
  if (start.exit_code) return *start.exit_code;
  QCoreApplication app(argc, argv);
  std::signal(SIGTERM, [](int) { std::_Exit(0); });
  LinkEvents events;
  QObject::connect(&events, &LinkEvents::linkArrived, [](const QString& link) {
    std::printf("%s\n", link.toUtf8().constData());
    std::fflush(stdout);
  });
  QObject::connect(&events, &LinkEvents::reopened, [] {
    std::printf("reopened\n");
    std::fflush(stdout);
  });
  for (const auto& l : start.own_links) events.deliver(l);
  if (start.listener)
    start.listener->start([&events](std::string link) { events.deliver(std::move(link)); },
                          [&events] { events.deliverReopen(); });
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}

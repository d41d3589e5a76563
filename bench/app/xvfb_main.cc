// The main of the benches that time live frames on an X server of their own (Xvfb's GL), started
// before the application exists, with Qt's basic render loop, so everything of a frame is on the GUI
// thread and its time is the GUI thread's.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <cstdio>
#include <string>

#include "app/design/render/xvfb.h"

int main(int argc, char** argv) {
  std::string why;
  auto server = pelk::design::Xvfb::startForQt(800, 600, 1, &why);
  if (!server) {
    std::fprintf(stderr, "no X server for %s: %s\n", argv[0], why.c_str());
    return 1;
  }
  ::setenv("QSG_RENDER_LOOP", "basic", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

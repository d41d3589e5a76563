// The main of the benches that lay out and draw Qt Quick views: in software, off any screen, set
// before the application exists.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QGuiApplication>

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("QT_QUICK_BACKEND", "software", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

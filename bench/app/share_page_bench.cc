// The links page over 10,000 links on three drives, as it is built each time its model changes:
// the links shown for one drive, its live and ended ones and the subtitle with its counts; beside
// it, the same as the page's QML reads it, the links turned into the maps its sections list. Goal:
// at most 5 ms for a build. A goal, not a gate.
#include <benchmark/benchmark.h>

#include <QVariantList>
#include <QVariantMap>

#include <string>
#include <vector>

#include "app/views/share/model/share_page_lines.h"
#include "app/views/share/share_fields.h"
#include "app/views/share/share_values_qml.h"

namespace {

using namespace pelk::app::views;

constexpr int kLinks = 10'000;

std::vector<ShareLink> links() {
  const char* places[] = {"Media", "Media, Trailers", "Media Old", "Archive, 2024", "media"};
  const LinkLife lives[] = {LinkLife::live, LinkLife::live, LinkLife::expired, LinkLife::turnedOff, LinkLife::removed};
  std::vector<ShareLink> out;
  out.reserve(kLinks);
  for (int i = 0; i < kLinks; ++i) {
    ShareLink l;
    l.id = "link-" + std::to_string(i);
    l.item = "A00" + std::to_string(i % 900) + "_C" + std::to_string(i) + ".mov";
    l.place = places[i % 5];
    l.life = lives[(i / 5) % 5];
    l.opens = i % 7;
    l.creator = i % 3 == 0 ? "You" : "Ana Ortiz";
    out.push_back(std::move(l));
  }
  return out;
}

void BM_SharePageLines(benchmark::State& state) {
  const std::vector<ShareLink> all = links();
  const std::optional<std::string> drive = "Media";
  for (auto _ : state) {
    const std::vector<size_t> shown = shownLinks(all, drive);
    const std::vector<size_t> live = liveLinks(all, shown);
    const std::vector<size_t> ended = endedLinks(all, shown);
    std::string subtitle = pageSubtitle(SharePhase::ready, all, shown, drive, true);
    benchmark::DoNotOptimize(live.data());
    benchmark::DoNotOptimize(ended.data());
    benchmark::DoNotOptimize(subtitle.data());
  }
}
BENCHMARK(BM_SharePageLines)->Unit(benchmark::kMillisecond);

void BM_SharePageAsQmlReadsIt(benchmark::State& state) {
  QVariantList fields;
  for (const ShareLink& l : links()) fields.push_back(shareLinkFields(l));
  const QVariantMap model{{"phase", QStringLiteral("ready")}, {"links", fields}, {"drive", QStringLiteral("Media")},
                          {"everyone", true}, {"policy", QVariantMap{}}};
  ShareValues values;
  for (auto _ : state) {
    QVariantMap page = values.page(model);
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_SharePageAsQmlReadsIt)->Unit(benchmark::kMillisecond);

}  // namespace

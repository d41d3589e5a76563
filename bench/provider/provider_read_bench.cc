// A 1 GiB file on the built daemon read front to back the way a program reads it through the
// framework: 64 KiB at a time, a ranged fetch only where the bytes are not yet here, so the
// read-ahead windows decide how many daemon reads it costs (goal: about 22, against 16,384 ranges
// asked). Beside it one whole read of the same file, which the daemon refuses over its 256 MiB
// reply cap. The counters show requests and bytes. Goals, not gates.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/spine/daemon/daemon_client.h"
#include "app/spine/evict/domain_manager.h"
#include "daemon/service/serve/wire/put.h"
#include "extensions/provider/core/drive_domain.h"
#include "extensions/provider/core/extension.h"
#include "extensions/provider/core/item_facts.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace {

using namespace pelk;
using namespace pelk::provider;

constexpr int64_t kSize = int64_t{1} << 30;
constexpr int64_t kChunk = 64 << 10;

class Counting final : public app::DaemonRequesting {
 public:
  explicit Counting(const std::string& socket) : client_(socket, kProviderClientSeconds) {}
  Result<Bytes, DaemonError> request(app::DaemonOp op, app::BodyView payload) const override {
    if (op == app::DaemonOp::readRange) ++reads;
    return client_.request(op, payload);
  }
  mutable std::atomic<int64_t> reads{0};

 private:
  app::DaemonClient client_;
};

struct Folder final : DomainManager {
  std::string path;
  Result<std::string, provider::Failure> temporaryDirectory() override { return path; }
  void signalEnumerator(const std::string&) override {}
};

struct Drive {
  smb::adapter::testing::ServedDaemon served{PELKOS_DAEMON_PATH};
  testing::TempDir downloads{"bench-provider"};
  std::shared_ptr<Counting> counting;
  std::unique_ptr<FileProviderExtension> extension;
  std::string id;
  Bytes version;

  bool start() {
    if (!served.start().ok()) return false;
    app::DaemonClient drive(served.drive_socket(), 30);
    if (!testing::eventually([&] { return drive.request(app::DaemonOp::capabilities, {}).ok(); })) return false;
    {
      std::ofstream out(served.stage_dir() + "/big.in", std::ios::binary);
      std::string block(1 << 20, 'b');
      for (int64_t at = 0; at < kSize; at += static_cast<int64_t>(block.size())) out << block;
    }
    app::Bytes body;
    wire::put_u64(body, 0);
    wire::put_text(body, "big.bin");
    wire::put_text(body, served.stage_dir() + "/big.in");
    auto made = drive.request(app::DaemonOp::commit, body);
    if (!made.ok() || made->size() < 8) return false;
    id = std::to_string(app::readWireU64(*made, 0));
    std::filesystem::remove(served.stage_dir() + "/big.in");
    auto folder = std::make_shared<Folder>();
    folder->path = downloads.path();
    ProviderSetup s;
    s.domainIdentifier = std::string(spine::kDriveDomainPrefix) + served.drive_id();
    s.container = served.drive_socket().substr(0, served.drive_socket().rfind('/'));
    s.manager = folder;
    s.dispatch = [](std::function<void()> work) { work(); };
    s.connect = [this](const std::string& socket) -> std::shared_ptr<const app::DaemonRequesting> {
      counting = std::make_shared<Counting>(socket);
      return counting;
    };
    extension = std::make_unique<FileProviderExtension>(std::move(s));
    auto item = lookUpItem(id, *counting);
    if (!item.ok()) return false;
    version = contentVersionBytes(*item);
    return true;
  }
};

// Made once for both benchmarks and ended at exit, which stops the daemon and unmounts its room.
Drive& drive() {
  static Drive d;
  static const bool started = [] {
    if (d.start()) return true;
    std::fprintf(stderr, "the drive did not start:\n%s\n", d.served.log().c_str());
    return false;
  }();
  (void)started;
  return d;
}

void BM_ReadInRanges(benchmark::State& state) {
  Drive& d = drive();
  int64_t asked = 0, before = d.counting->reads;
  for (auto _ : state) {
    int64_t here = 0;  // bytes up to here are on this computer
    for (int64_t at = 0; at < kSize; at += kChunk) {
      ++asked;
      if (at < here) continue;
      d.extension->fetchPartialContents(d.id, ItemVersion{d.version, {}}, at, kChunk, 4096, 0,
                                        [&](auto file, auto, ServedRange r, uint64_t, auto e) {
                                          if (e || !file) return state.SkipWithError("a range failed");
                                          here = r.offset + r.length;
                                          std::filesystem::remove(*file);
                                        });
    }
  }
  state.counters["daemon_reads"] = benchmark::Counter(static_cast<double>(d.counting->reads - before),
                                                      benchmark::Counter::kAvgIterations);
  state.counters["ranges_asked"] = benchmark::Counter(static_cast<double>(asked), benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_ReadInRanges)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WholeRead(benchmark::State& state) {
  Drive& d = drive();
  int64_t refused = 0, before = d.counting->reads;
  for (auto _ : state) {
    d.extension->fetchContents(d.id, std::nullopt, "", [&](auto file, auto, auto e) {
      if (e) ++refused;
      if (file) std::filesystem::remove(*file);
    });
  }
  state.counters["daemon_reads"] = benchmark::Counter(static_cast<double>(d.counting->reads - before),
                                                      benchmark::Counter::kAvgIterations);
  state.counters["refused"] = benchmark::Counter(static_cast<double>(refused), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WholeRead)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

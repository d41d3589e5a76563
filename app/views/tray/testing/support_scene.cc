/*
 * Puts real models over scripted answers and holds their slow steps until a caller releases them.
 * The constructor wires the services, setScene() then chooses the daemon's rows and drives the
 * models into the named state, and releaseCollection() and endSettle() let the held work go on. A
 * gate shared with the collector carries the count of runs and the permission to end between
 * threads.
 */
#include "app/views/tray/testing/support_scene.h"

#include <condition_variable>
#include <mutex>

#include "app/views/tray/testing/scripted_daemon_replies.h"

namespace pelk::app::views::testing {

namespace {

constexpr const char* kArchive = "/home/ada/Downloads/pelkDrive-diagnostics-2026-12-19-101500.tar.gz";


}  // namespace

// Shared by the scene and the collector's closure, so its mutex outlives whichever goes first;
// `lock` guards both `open` and `runs`.
struct SupportScene::Gate {
  std::mutex lock;
  std::condition_variable changed;
  bool open = false;
  int runs = 0;
};

SupportScene::SupportScene(QObject* parent)
    : QObject(parent),
      gate_(std::make_shared<Gate>()),
      safeguards_(std::make_unique<spine::Safeguards>()),
      agent_(std::make_unique<spine::DaemonAgent>(spine::AgentManager{"/bin/true", {}, "/nonexistent"})),
      transfers_(std::make_unique<models::Transfers>(&daemon_, std::nullopt)) {
  daemon_.set(DaemonOp::uploads, Bytes(4, 0));
  daemon_.set(DaemonOp::openElsewhere, nobodyElsewhere());
  daemon_.set(DaemonOp::transfers, transfersReply({}));
  agent_->setAfter([this](int, std::function<void()> then) { settle_ = std::move(then); });
  DiagnosticsServices services;
  services.snapshot = [] { return DiagnosticsServices::Snapshot{}; };
  // The run is counted before the wait, so collections() already reads 1 while the first is held.
  // Whoever passes shuts the gate again: one release ends one collection, and a release made early
  // lets the next through at once.
  services.collect = [gate = gate_](const DiagnosticsServices::Snapshot&, bool) -> DiagnosticsServices::Outcome {
    std::unique_lock hold(gate->lock);
    ++gate->runs;
    gate->changed.wait(hold, [&] { return gate->open; });
    gate->open = false;
    return std::string(kArchive);
  };
  services.show = [this](const std::string&) {
    ++shown_;
    emit counted();
  };
  diagnostics_ = std::make_unique<DiagnosticsModel>(std::move(services));
  connect(transfers_.get(), &models::Transfers::answeredChanged, this, &SupportScene::readyChanged);
  connect(diagnostics_.get(), &DiagnosticsModel::workingChanged, this, &SupportScene::counted);
}

SupportScene::~SupportScene() {
  // A collection still waiting ends now, so the worker does not outlive the program.
  std::lock_guard hold(gate_->lock);
  gate_->open = true;
  gate_->changed.notify_all();
}

int SupportScene::collections() const {
  std::lock_guard hold(gate_->lock);
  return gate_->runs;
}

void SupportScene::releaseCollection() {
  std::lock_guard hold(gate_->lock);
  gate_->open = true;
  gate_->changed.notify_all();
}

void SupportScene::endSettle() {
  // Emptied before the call, because the callback may ask for another settle, which clearing
  // afterwards would lose.
  if (auto then = std::move(settle_)) {
    settle_ = nullptr;
    then();
  }
}

void SupportScene::setScene(const QString& scene) {
  if (scene == scene_) return;
  scene_ = scene;
  std::vector<wire::Transfer> rows;
  if (scene == "owed") rows.push_back({"Work", 9, 2'000'000'000, 2'000'000'000, 1'500'000'000, 0x10, "/cut.mov"});
  daemon_.set(DaemonOp::transfers, transfersReply(rows));
  transfers_->start();
  if (scene == "collecting") diagnostics_->collect({});
  if (scene == "note") {
    diagnostics_->setHidePaths(true);
    // Finishes the model directly, without passing the gate or adding to `runs`.
    diagnostics_->finish(std::string(kArchive), true);
  }
  if (scene == "reconnecting") agent_->setReconnecting(true);
  emit sceneChanged();
}

}  // namespace pelk::app::views::testing

/*
 * Chains asynchronous stages by callback: a stage gets a continuation, and the next one starts
 * only when that continuation is called, so nothing here blocks. The state of a sequence sits in
 * one shared Walk, which the pending continuation keeps alive. A full run goes from the gate
 * through the ordered preparation and its judgement to the finishing callback. A gate that is not
 * ok answers at once with an empty finishing list and never calls finishing.
 */
#include "app/updates/stage_runner.h"

#include <memory>

namespace pelk::app::updates {
namespace {

struct Walk {
  std::vector<NamedStage> stages;
  size_t next = 0;
  std::vector<StageReport> reports;
  bool stopAtFailure = true;
  NowNanos now;
  LineSink sink;
  std::function<void(std::vector<StageReport>)> done;
};

void stepOn(std::shared_ptr<Walk> walk) {
  // Checking the newest report is enough, since an earlier failure would already have ended the
  // walk. The empty test keeps back() off an empty vector on the first step.
  const bool stopped = walk->stopAtFailure && !walk->reports.empty() && !walk->reports.back().outcome.isOk();
  if (stopped || walk->next == walk->stages.size()) {
    auto finish = std::move(walk->done);
    finish(std::move(walk->reports));
    return;
  }
  // The index advances before the stage runs, because a stage that answers at once re-enters
  // stepOn inside this call.
  const NamedStage& stage = walk->stages[walk->next++];
  runStage(stage, walk->now, walk->sink, [walk](StageReport report) {
    walk->reports.push_back(std::move(report));
    stepOn(walk);
  });
}

}  // namespace

void runStage(const NamedStage& stage, const NowNanos& now, const LineSink& sink,
              std::function<void(StageReport)> done) {
  const int64_t start = now();
  // Captured by value, so the stage may answer after runStage has returned.
  stage.run([name = stage.name, start, now, sink, done = std::move(done)](StageOutcome outcome) {
    // Whole milliseconds, truncated.
    StageReport report{name, std::move(outcome), (now() - start) / 1'000'000};
    // The sink reads the report first, since the next line moves it away.
    if (sink) sink(report.line());
    done(std::move(report));
  });
}

void runInOrder(std::vector<NamedStage> stages, bool stopAtFailure, const NowNanos& now, const LineSink& sink,
                std::function<void(std::vector<StageReport>)> done) {
  auto walk = std::make_shared<Walk>();
  walk->stages = std::move(stages);
  walk->stopAtFailure = stopAtFailure;
  walk->now = now;
  walk->sink = sink;
  walk->done = std::move(done);
  stepOn(std::move(walk));
}

void runStages(NamedStage gate, std::vector<NamedStage> preparation,
               std::function<void(std::function<void(std::vector<StageReport>)>)> finishing, NowNanos now,
               LineSink sink, std::function<void(StagesRun)> done) {
  runStage(gate, now, sink,
           [preparation = std::move(preparation), finishing = std::move(finishing), now, sink,
            done = std::move(done)](StageReport gated) mutable {
             if (!gated.outcome.isOk()) {
               done({{SwapVerdict::Kind::stageFailed, gated.stage, gated.outcome.detail}, {}});
               return;
             }
             runInOrder(std::move(preparation), true, now, sink,
                        [finishing = std::move(finishing), done = std::move(done)](std::vector<StageReport> reports) {
                          const SwapVerdict verdict = SwapVerdict::judge(reports);
                          finishing([verdict, done](std::vector<StageReport> finished) {
                            done({verdict, std::move(finished)});
                          });
                        });
           });
}

}  // namespace pelk::app::updates

// Running a swap's stages: each stage timed on the monotonic clock, its report line passed to the
// sink as it ends. The take-over's run: the gate alone first (a gate that is not ok stops
// everything before anything changes), then the preparation in the order given until the first
// stage that is not ok, the preparation judged (complete, in order, all ok), and the finishing
// operation awaited whatever the verdict.
// Thread-safety: GUI thread; every stage answers there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/updates/swap_records.h"
#include "app/updates/swap_stages.h"

namespace pelk::app::updates {

struct NamedStage {
  SwapStage name = SwapStage::quiesce;
  StageRun run;
};

using LineSink = std::function<void(const std::string&)>;
using NowNanos = std::function<int64_t()>;

// Runs one stage and answers its report, its line already given to the sink.
void runStage(const NamedStage& stage, const NowNanos& now, const LineSink& sink,
              std::function<void(StageReport)> done);

// Runs the stages one after the other, stopping after the first whose outcome is not ok when
// `stopAtFailure`; answers the reports of those that ran.
void runInOrder(std::vector<NamedStage> stages, bool stopAtFailure, const NowNanos& now, const LineSink& sink,
                std::function<void(std::vector<StageReport>)> done);

struct StagesRun {
  SwapVerdict verdict;
  std::vector<StageReport> finishing;
};

// The gate, the preparation and the finishing operation, as above.
void runStages(NamedStage gate, std::vector<NamedStage> preparation,
               std::function<void(std::function<void(std::vector<StageReport>)>)> finishing, NowNanos now,
               LineSink sink, std::function<void(StagesRun)> done);

}  // namespace pelk::app::updates

// Bounded: a program run with a time limit and at most one run per key at a time. A caller that
// stops waiting never kills the program and never frees its key: the key stays busy until the
// program ends, so a hung tool is never started twice. A reaper thread per run is the
// termination handler; exactly one of the waiter and the late-ending callback reports the result.
// Thread-safety: any thread; the set of busy keys is guarded by one process-wide lock, held only
// for set and flag changes. The late-ending callback runs on the reaper thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/process_run.h"

namespace pelk::desktop::Bounded {

using LateEnding = std::function<void(int32_t status, const std::string& text)>;

// Runs path with arguments in "/", standard output to /dev/null, standard error collected. Answers
// the status and trimmed standard error when the program ends within `seconds`; none when a run
// with the same key has not ended yet or the time ran out (then `late` gets the outcome once, when
// it ends). A program that cannot be started answers -1 with the description, its key freed.
std::optional<ProcessOutcome> run(const std::string& path, const std::vector<std::string>& arguments,
                                  const std::string& key, LateEnding late, double seconds);

// The same with standard output read as well, for checks that read what a tool prints: the
// status, standard output as the bytes it wrote, and the trimmed standard error. An empty key
// takes part in no exclusion, so each call starts its own program.
using Collected = process_detail::RawOutput;
std::optional<Collected> runCollecting(const std::string& path, const std::vector<std::string>& arguments,
                                       const std::string& key, LateEnding late, double seconds);

// True while a run with this key has not ended.
bool isRunning(const std::string& key);

}  // namespace pelk::desktop::Bounded

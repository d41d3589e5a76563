// MountLiveness: the bounded check that a mounted share still answers the file system. The query
// looks up a name that does not exist inside the mount ("/usr/bin/stat" on
// ".pelk-liveness-<UUID>"): any answer, the lookup's failure included, proves that the mount
// answers. The query runs on a thread of its own and is waited for at most the limit; a query that
// does not come back in time is left to finish on its own (one parked thread and one process until
// the kernel lets them go), and what it stores later is dropped.
//
// Thread-safety: run and probe block their caller for at most the limit (plus starting a thread)
// and may be called from any thread; the only state shared between threads is each query's box,
// guarded by its own lock and ordered by its semaphore.
#pragma once

#include <cstdint>
#include <functional>
#include <semaphore>
#include <string>

namespace pelk::mounting::MountLiveness {

struct Outcome {
  enum class Kind { answered, silent, cannotRun, notMounted };
  Kind kind = Kind::notMounted;
  int64_t us = 0;       // answered: how long the query took
  int64_t seconds = 0;  // silent: the limit, in whole seconds
  std::string why;      // cannotRun

  static Outcome answered(int64_t us) { return {Kind::answered, us, 0, {}}; }
  static Outcome silent(int64_t seconds) { return {Kind::silent, 0, seconds, {}}; }
  static Outcome cannotRun(std::string why) { return {Kind::cannotRun, 0, 0, std::move(why)}; }
  static Outcome notMounted() { return {}; }
  bool operator==(const Outcome&) const = default;

  // "Mount answered in 1.5 ms", "Mount did not answer in 5 s", "Could not check the mount (…)",
  // "Not mounted".
  std::string line() const;
};

using Query = std::function<Outcome()>;
// How the waiting thread waits: true when the semaphore was released within `seconds`. The live
// wait is the semaphore's own timed acquire on the monotonic clock; tests wait on a clock of theirs.
using Wait = std::function<bool(std::binary_semaphore& done, double seconds)>;
bool monotonicWait(std::binary_semaphore& done, double seconds);

// Runs the query on a detached thread of its own and waits at most `seconds` for it; `silent`
// with the limit rounded to whole seconds when it does not come back in time.
Outcome run(Query query, double seconds, const Wait& wait = monotonicWait);

// The probe's program, which gets "-c %Y -- <path>".
inline constexpr const char* kProbeProgram = "/usr/bin/stat";
// The probe of a mount path: `answered` with the whole microseconds the lookup took, or
// `cannotRun` when the program cannot be started.
Outcome probe(const std::string& mount_path, double seconds, const std::string& program = kProbeProgram,
              const Wait& wait = monotonicWait);

// The limit the mounts' liveness checks wait, in seconds.
inline constexpr double kProbeSeconds = 5.0;

}  // namespace pelk::mounting::MountLiveness

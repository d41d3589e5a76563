/*
 * Hands a query to a detached thread and turns what the waiting caller finds into an Outcome. Both
 * sides share one heap-allocated box: the worker stores its outcome there and then releases the
 * semaphore, and the caller reads the box after its wait has succeeded. The mount probe is one
 * such query, timing a stat lookup.
 */
#include "app/spine/mounting/mount_liveness.h"

#include <QUuid>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/clock.h"
#include "platform/desktop/stat_probe.h"
#include "platform/threads.h"

namespace pelk::mounting::MountLiveness {
namespace {

// Carries one query's outcome from the thread that ran it to the one that waits for it.
struct Box {
  std::mutex lock;
  std::optional<Outcome> outcome;
  std::binary_semaphore done{0};
};

}  // namespace

std::string Outcome::line() const {
  switch (kind) {
    case Kind::answered: {
      char ms[32];
      // Microseconds become milliseconds with one decimal: 1499 gives 1.499 and prints as "1.5".
      std::snprintf(ms, sizeof ms, "%.1f", static_cast<double>(us) / 1000.0);
      return std::string("Mount answered in ") + ms + " ms";
    }
    case Kind::silent: return "Mount did not answer in " + std::to_string(seconds) + " s";
    case Kind::cannotRun: return "Could not check the mount (" + why + ")";
    case Kind::notMounted: break;
  }
  return "Not mounted";
}

bool monotonicWait(std::binary_semaphore& done, double seconds) {
  return done.try_acquire_for(std::chrono::duration<double>(seconds));
}

Outcome run(Query query, double seconds, const Wait& wait) {
  // Shared ownership keeps the box alive after a caller has given up, so a late worker still
  // stores and releases into valid memory.
  auto box = std::make_shared<Box>();
  auto started = platform::start_thread([box, query = std::move(query)] {
    Outcome outcome;
    const std::string failure = platform::run_caught([&] { outcome = query(); });
    if (!failure.empty()) outcome = Outcome::cannotRun(failure);
    {
      std::lock_guard hold(box->lock);
      box->outcome = std::move(outcome);
    }
    // Released after the store, so a woken caller finds the outcome in place; a failed query gets
    // here too, as cannotRun.
    box->done.release();
  });
  if (!started.ok()) return Outcome::cannotRun(started.error());
  started->detach();
  if (!wait(box->done, seconds)) return Outcome::silent(std::llround(seconds));
  std::lock_guard hold(box->lock);
  return box->outcome.value_or(Outcome::cannotRun("the query stored nothing"));
}

Outcome probe(const std::string& mount_path, double seconds, const std::string& program, const Wait& wait) {
  // A fresh UUID for each probe keeps one lookup from repeating an earlier name.
  const std::string name =
      ".pelk-liveness-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
  const std::string path = mount_path + "/" + name;
  return run(
      [program, path] {
        auto took = desktop::statProbeWith(program, path, platform::monotonic_nanos);
        if (auto* us = std::get_if<int64_t>(&took)) return Outcome::answered(*us);
        return Outcome::cannotRun(std::get<std::string>(took));
      },
      seconds, wait);
}

}  // namespace pelk::mounting::MountLiveness

/*
 * Follows a swap to one verdict by polling: a pass compares the expected drives with the current
 * list and either ends the check or schedules the next pass a second later. It ends in one of two
 * ways: the drives found mounted are probed off the GUI thread, or the deadline passes and, after
 * a swap back, the daemon's log is searched for refusals. One shared Check carries the inputs and
 * the last pass's missing drives through these steps, kept alive by the callbacks that hold it.
 * The context is watched through a QPointer, so a pass that finds it gone stops without a verdict.
 */
#include "app/updates/remount_check.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>
#include <future>
#include <map>
#include <set>

#include "app/updates/off_thread.h"
#include "platform/files.h"

namespace pelk::app::updates {
namespace {

// The separator goes before each part but the first: {"Archive", "Work"} with ", " gives "Archive,
// Work", and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts, const char* by) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? by : "") + parts[i];
  return out;
}

// The state of one check, held by shared_ptr because it must outlive checkRemountAfterSwap and
// pass from callback to callback.
struct Check {
  RemountWorld world;
  // Drive ID to share name. No value means there is no record and the listed drives are expected
  // instead; an empty map is a record that nothing was ejected and ends the check at once.
  std::optional<std::map<std::string, std::string>> ejected;
  bool previous = false;
  std::optional<int64_t> logMark;
  std::string leadIn;
  QPointer<QObject> context;
  std::function<void(std::string)> status;
  // A reading of world.clock, so it may only be compared with that same clock.
  int64_t deadlineNanos = 0;
  // Drive ID to share name as the last completed look left it; timedOut names these drives.
  std::map<std::string, std::string> missing;

  void line(const std::string& text) const {
    if (world.addLine) world.addLine(text);
  }
};

void probeBack(std::shared_ptr<Check> c, const std::map<std::string, std::string>& expected) {
  if (expected.empty()) {
    c->line("remount: ok -- no drive had been ejected");
    c->status(c->leadIn);
    return;
  }
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& d : c->world.drives()) {
    // Drives are matched by ID, so a mounted drive outside the expected set is not probed.
    if (expected.contains(d.driveID) && d.mountPath) entries.emplace_back(d.share, *d.mountPath);
  }
  std::vector<std::string> shares;
  for (const auto& [id, share] : expected) shares.push_back(share);
  // The map is in ID order; sorting by share gives the log line a stable order for the reader.
  std::sort(shares.begin(), shares.end());
  offThread<std::vector<RemountProbe>>(
      c->context, [entries, probe = c->world.probe] { return probeRemounted(entries, probe); },
      [c, shares](std::vector<RemountProbe> results) {
        std::vector<std::string> failures;
        for (const auto& r : results) {
          // Every outcome other than answered is a failure, including a probe that could not be
          // run.
          if (r.outcome.kind != mounting::MountLiveness::Outcome::Kind::answered) {
            failures.push_back(r.share + ": " + r.outcome.line());
          }
        }
        std::sort(failures.begin(), failures.end());
        // One failure decides the verdict for all: the log names the failing drives, while the
        // status only points to the log.
        if (!failures.empty()) {
          c->line("remount: FAILED -- mounted, but " + joined(failures, "; "));
          c->status(c->leadIn + ", but a drive is not answering. See the log.");
          return;
        }
        c->line("remount: ok -- " + joined(shares, ", ") + " mounted and answering");
        c->status(c->leadIn + "; drive back");
      });
}

void timedOut(std::shared_ptr<Check> c) {
  std::vector<std::string> names;
  for (const auto& [id, share] : c->missing) names.push_back(share);
  std::sort(names.begin(), names.end());
  // Nothing is missing at the deadline only when there was no record and the list was still empty,
  // since a pass with a filled list and nothing missing would have gone to probeBack.
  const std::string text = names.empty() ? "no drive was listed" : joined(names, ", ") + " not mounted";
  c->line("remount: FAILED -- " + text + " " + std::to_string(kRemountWaitMs / 1000) + " s after the swap");
  const auto fallBack = [c] { c->status(c->leadIn + ", but a drive did not come back. Press Mount, or see the log."); };
  if (!c->previous) {
    fallBack();
    return;
  }
  // Reading the log blocks, so it leaves the GUI thread. The names come from the log alone and are
  // not compared with the missing drives.
  offThread<std::vector<std::string>>(
      c->context, [log = c->world.daemonLog, mark = c->logMark] { return refusedSinceMark(log, mark); },
      [c, fallBack](std::vector<std::string> refused) {
        if (refused.empty()) {
          fallBack();
          return;
        }
        c->line("remount: " + joined(refused, ", ") + " refused by this build: a newer version changed its index");
        c->status(newerIndexMessage(c->leadIn, refused));
      });
}

void pass(std::shared_ptr<Check> c) {
  if (!c->context) return;
  // The deadline is tested before the list is read. With a look each second the last one falls at
  // 59 s, and the pass at 60 s gives up even if a drive has just come back.
  if (c->world.clock->nowNanos() >= c->deadlineNanos) {
    timedOut(c);
    return;
  }
  std::map<std::string, std::string> listed;
  std::set<std::string> mounted;
  for (const auto& d : c->world.drives()) {
    listed[d.driveID] = d.share;
    if (d.mountPath) mounted.insert(d.driveID);
  }
  // Rebuilt on each pass, so a drive that has come back since the last look is no longer reported.
  c->missing.clear();
  // Without the old build's record and before this build has heard from the daemon, there is
  // nothing to check yet.
  if (c->ejected || !listed.empty()) {
    const auto expected = c->ejected ? *c->ejected : listed;
    for (const auto& [id, share] : expected) {
      // A drive absent from the list is missing just like one listed without a mount path.
      if (!mounted.contains(id)) c->missing[id] = share;
    }
    if (c->missing.empty()) {
      probeBack(c, expected);
      return;
    }
  }
  c->world.clock->sleep(c->context, kRemountLookMs, nullptr, [c] { pass(c); });
}

}  // namespace

std::vector<std::string> refusedSinceMark(const std::string& daemonLog, std::optional<int64_t> mark) {
  auto log = platform::read_file(daemonLog);
  if (!log.ok()) return {};
  size_t start = mark && *mark > 0 ? static_cast<size_t>(*mark) : 0;
  // For a log of 200 bytes, mark 120 reads the last 80, mark 200 reads nothing and mark 500 starts
  // again at 0. Without this the length below would wrap around.
  if (start > log->size()) start = 0;
  const QString text = QString::fromUtf8(log->data() + start, static_cast<qsizetype>(log->size() - start));
  return newerIndexDrives(text.toStdString());
}

std::vector<RemountProbe> probeRemounted(const std::vector<std::pair<std::string, std::string>>& entries,
                                         const std::function<mounting::MountLiveness::Outcome(const std::string&)>& probe) {
  std::vector<std::future<RemountProbe>> running;
  for (const auto& [share, path] : entries) {
    // The futures must be kept: one from std::async waits in its destructor, so dropping it here
    // would run the probes one after another.
    running.push_back(std::async(std::launch::async, [share, path, probe] {
      return RemountProbe{share, probe ? probe(path) : mounting::MountLiveness::probe(path, mounting::MountLiveness::kProbeSeconds)};
    }));
  }
  std::vector<RemountProbe> out;
  // Collecting in launch order keeps the entries' order, whichever probe ends first.
  for (auto& r : running) out.push_back(r.get());
  return out;
}

void checkRemountAfterSwap(RemountWorld world, const SwapMarker& marker, std::string leadIn, QObject* context,
                           std::function<void(std::string status)> status) {
  if (!context) return;
  auto c = std::make_shared<Check>();
  c->world = std::move(world);
  c->ejected = marker.ejected;
  c->previous = marker.previous;
  c->logMark = marker.logMark;
  c->leadIn = std::move(leadIn);
  c->context = context;
  c->status = std::move(status);
  // Taken from the clock in c->world, because world itself has been moved from by now.
  c->deadlineNanos = c->world.clock->nowNanos() + kRemountWaitMs * 1'000'000;
  // The first look happens inside this call, so with an empty ejected record `status` is called
  // before the function returns.
  pass(c);
}

}  // namespace pelk::app::updates

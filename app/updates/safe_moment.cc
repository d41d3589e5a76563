/*
 * Decides whether anything stands in the way of an install, from the daemon's saving holds, the
 * programs with files open on the drives and a snapshot of transfer rows. readWaitInputs takes the
 * snapshot on the calling thread, runs both blocking queries on a pool thread and posts the
 * results back, where waitReadingFrom folds them. In both queries a missing value means no answer
 * and an empty list means nothing found, and the fold depends on that difference.
 */
#include "app/updates/safe_moment.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>

#include "app/spine/mounting/eject/open_file_holders.h"

namespace pelk::app::updates {
namespace {

// "/Team/plan.key" gives "plan.key"; a path without a slash comes back whole.
std::string lastComponent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// A blocker that was found outweighs a silent source: the reasons for silence count only when the
// list of blockers is empty.
UpdateWaitReading waitReadingFrom(const std::optional<std::vector<Saving>>& saving, const std::vector<WaitRow>& rows,
                                  const std::optional<std::vector<UpdateHolder>>& holders) {
  std::vector<UpdateBlocker> blockers;
  for (const Saving& hold : saving.value_or(std::vector<Saving>{})) {
    const WaitRow* row = nullptr;
    for (const auto& r : rows) {
      // Several rows can carry one file ID, such as a finished transfer beside a running one. The
      // row still owing or landing is preferred, as it describes the save in progress.
      if (r.fileID == hold.fileID && (r.owed != 0 || r.landing)) {
        row = &r;
        break;
      }
    }
    if (!row) {
      // Failing that, any row of the file still supplies its name and drive.
      const auto same =
          std::find_if(rows.begin(), rows.end(), [&](const WaitRow& r) { return r.fileID == hold.fileID; });
      if (same != rows.end()) row = &*same;
    }
    if (!row) {
      // A hold without a row blocks all the same, only without a name.
      blockers.emplace_back(SavingBlocker{});
      continue;
    }
    SavingBlocker b;
    b.file = lastComponent(row->path);
    b.drive = row->drive;
    // With size 100 and 40 owed the fraction is 1 - 40/100 = 0.6. The min keeps it from going
    // below 0 when more is owed than the size, and size 0 leaves it unset.
    if (row->size != 0) b.fraction = 1.0 - double(std::min(row->owed, row->size)) / double(row->size);
    // 40 bytes owed at 20 a second gives 2 s; without a positive rate or with nothing owed there
    // is no estimate.
    if (row->bytesPerSecond && *row->bytesPerSecond > 0 && row->owed != 0)
      b.secondsLeft = double(row->owed) / *row->bytesPerSecond;
    blockers.emplace_back(std::move(b));
  }
  for (const auto& h : holders.value_or(std::vector<UpdateHolder>{}))
    blockers.emplace_back(HoldingBlocker{h.app, h.file, h.drive});
  if (!blockers.empty()) return UpdateWaitReading::blockedBy(std::move(blockers));
  std::string problems;
  if (!saving) problems = kDaemonSilent;
  if (!holders) problems += (problems.empty() ? "" : "; ") + std::string(kOpenFilesSilent);
  return problems.empty() ? UpdateWaitReading::clearReading() : UpdateWaitReading::unknownBecause(problems);
}

std::optional<std::vector<Saving>> savingHolds(const DaemonRequesting* client) {
  if (!client) return std::nullopt;
  // A failed request returns no value rather than an empty list, which would read as nothing being
  // saved.
  auto reply = client->request(DaemonOp::saving, {});
  if (!reply.ok()) return std::nullopt;
  return decodeU64Pairs(*reply);
}

std::optional<std::vector<UpdateHolder>> updateHolders(const std::vector<MountedDrive>& mounts,
                                                       const HolderLookup& how) {
  std::vector<UpdateHolder> out;
  const pid_t own = how.own != 0 ? how.own : getpid();
  std::vector<std::string> paths;
  for (const auto& drive : mounts) paths.push_back(drive.path);
  // One lsof over every drive: each run walks all the processes' files, so a run a drive would
  // cost as many walks as there are drives.
  const auto each = mounting::openFileHoldersUnder(paths, how.lsof, how.seconds);
  if (!each) return std::nullopt;
  for (size_t i = 0; i < mounts.size(); ++i) {
    const MountedDrive& drive = mounts[i];
    // Results are matched to drives by position, so `paths` must keep the order of `mounts`.
    for (const auto& r : (*each)[i]) {
      if (r.pid == own) continue;
      UpdateHolder h;
      h.app = how.name ? how.name(r.pid, r.command) : mounting::applicationName(r.pid, r.command);
      h.file = r.file.empty() ? "a file" : r.file;
      h.drive = drive.name;
      // Two processes of one program with the same file open on a drive become one entry, because
      // the process ID is not part of a holder.
      if (std::find(out.begin(), out.end(), h) == out.end()) out.push_back(std::move(h));
    }
  }
  return out;
}

void readWaitInputs(QObject* context, const std::function<WaitSnapshot()>& snapshot, const DaemonRequesting* client,
                    HolderLookup how, std::function<void(UpdateWaitReading)> done) {
  // Taken before the worker starts, so the worker never touches the snapshot's source.
  WaitSnapshot taken = snapshot ? snapshot() : WaitSnapshot{};
  QPointer<QObject> back = context;
  // `client` is captured as a plain pointer and must stay valid until the worker has used it. The
  // lambda is mutable so that `taken` and `done` can be moved on.
  QThreadPool::globalInstance()->start([back, taken = std::move(taken), client, how = std::move(how),
                                        done = std::move(done)]() mutable {
    // One after the other: the daemon first, then every drive in turn.
    auto saving = savingHolds(client);
    auto holders = updateHolders(taken.mounts, how);
    // The context may go meanwhile: the answer goes to the application object, whose thread is the
    // context's, and is dropped there when the context has gone.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [back, rows = std::move(taken.rows), saving = std::move(saving), holders = std::move(holders),
         done = std::move(done)] {
          if (back) done(waitReadingFrom(saving, rows, holders));
        },
        Qt::QueuedConnection);
  });
}

}  // namespace pelk::app::updates

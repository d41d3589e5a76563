/*
 * Turns a selection into pin or release requests, sends them one after another and ends with
 * refreshed badges and a notice. Control passes from start to gatherJobs on the work queue, to
 * sendJobs off it, and back to finish on the queue. The stages share one Run, which each fills
 * before handing it to the next, so its plain fields need no lock. The done flag is locked because
 * checkProgress reads it while requests are still being sent. FinderSync is used in the work queue
 * stages alone, and if it has gone by the end, neither badges nor outcome notice follow.
 */
#include "extensions/finder/core/pin_run.h"

#include <algorithm>
#include <mutex>

#include "app/spine/daemon/pin_request.h"
#include "daemon/service/serve/wire/put.h"
#include "extensions/finder/core/locked_box.h"
#include "extensions/finder/core/menu_texts.h"
#include "platform/unicode.h"

namespace pelk::finder {
namespace {

using app::FileProviderItem;
using Surround = std::shared_ptr<const PinRunSurroundings>;

// The item is a snapshot from when the selection was resolved, so its pinned and resident flags
// tell the state before the request. sendJobs opens its client from socketPath, to get the run's
// own time limit.
struct Job {
  std::string path;
  FileProviderItem item;
  std::string socketPath;
  std::shared_ptr<const app::DaemonRequesting> client;
};

// jobs, identifier and anyPinned are settled before sending starts and must not change afterwards,
// since checkProgress reads them from another thread.
struct Run {
  bool on = true;
  std::vector<Job> jobs;
  // The jobs the daemon accepted; refused and failed ones are left out, so their badges are not
  // refreshed as changed.
  std::vector<Job> answered;
  PinOutcome outcome;
  std::string identifier;
  bool anyPinned = false;
  LockedBox<bool> done{false};
};

const char* directionWord(bool on) { return on ? "pin" : "free-up"; }

// A file a free up will empty: nothing owed of it, and something of it held here.
bool willBeFreed(const FileProviderItem& item) {
  // An absent owedBytes counts as nothing owed. A file with nothing held here gives false too, as
  // there is nothing to free.
  return !item.isFolder && !item.owed && !item.landing && item.owedBytes.value_or(0) == 0 && localHeldBytes(item) > 0;
}

app::Bytes idBody(const FileProviderItem& item) {
  app::Bytes body;
  wire::put_u64(body, app::itemID(item.identifier));
  return body;
}

void finish(FinderSync& sync, const Surround& s, const std::shared_ptr<Run>& run) {
  const PinOutcome& o = run->outcome;
  for (const Job& job : run->jobs) {
    // A job refused because a folder above it is kept offline is not in unanswered, so it ends
    // here as not failed.
    const bool failed = std::find(o.unanswered.begin(), o.unanswered.end(), job.path) != o.unanswered.end();
    sync.endFreeing(job.path, failed);
    sync.touchActive(parentOf(job.path));
  }
  std::vector<std::string> answeredPaths;
  for (const Job& job : run->answered) answeredPaths.push_back(job.path);
  // Before any badge below relists a folder: what the run changed must be read afresh, by the
  // badges and by the next menu, which would otherwise be answered from the remembered listings.
  sync.forgetChanged(answeredPaths);
  for (const Job& job : run->answered) {
    sync.touchActive(parentOf(job.path));
    if (job.item.isFolder) {
      sync.touchActive(job.path);
      sync.badgeRequest(job.path);
    } else if (run->on) {
      // resident comes from the snapshot: a file already wholly here can show "pinned" at once,
      // any other shows "downloading".
      sync.setBadge(job.item.resident ? "pinned" : "downloading", job.path, true);
    } else {
      sync.badgeRequest(job.path);
    }
  }
  sync.rebadgeAncestors(answeredPaths);
  s->postNotice(run->identifier, outcomeTitle(run->on, o), outcomeBody(run->on, o));
}

// One job's request; true when the daemon pinned or released the item.
bool sendJob(const FileProviderItem& item, bool on, const app::DaemonRequesting& client, PinOutcome& o,
             const Surround& s) {
  std::optional<app::Readiness> before;
  // Must be asked before the release, which changes the very count of kept-offline files that is
  // wanted. If the question fails, the release still goes ahead and unpinned is not raised for
  // this folder.
  if (!on && item.isFolder) {
    auto reply = client.request(app::DaemonOp::readiness, idBody(item));
    if (reply.ok()) before = app::decodeReadiness(*reply);
  }
  auto reply = client.request(app::DaemonOp::pin, app::pinRequest(app::itemID(item.identifier), on));
  if (!reply.ok()) {
    const app::DaemonError& error = reply.error();
    if (!on && error.kind == app::DaemonError::daemonError) {
      if (auto folder = coveringFolder(error.text)) {
        s->log(true, "free-up of " + item.name + " refused: " + error.text);
        o.covered[*folder] += 1;
        return false;
      }
    }
    s->log(true, "pin " + item.name + ": " + error.description());
    o.failed += 1;
    return false;
  }
  const app::Bytes& body = *reply;
  if (on && !item.isFolder) {
    // For a file, a reply of 8 bytes or more is a refusal that begins with the shortfall; a
    // shorter one means accepted. The shift by 20 logs whole units of 1,048,576 bytes, so
    // 5,242,880 reads as 5.
    if (body.size() >= 8) {
      const uint64_t shortfall = app::readWireU64(body, 0);
      s->log(true, "pin refused for " + item.name + ": " + std::to_string(shortfall >> 20) + " MB short of room on the disk");
      const bool storageRoom = body.size() >= 9 && body[8] == 3;
      if (storageRoom) {
        o.refusedDisk += 1;
        // A shorter reply still counts as a disk refusal, only without figures. Needs add up over
        // the files, 3 MB and 4 MB giving 7 MB, while the free room is replaced by the latest
        // reply's.
        if (body.size() >= 33) {
          o.refusedNeed += app::readWireU64(body, 9);
          o.refusedFree = app::readWireU64(body, 17);
        }
      } else {
        o.refused += 1;
      }
      return false;
    }
    o.bytes += item.size.value_or(0);
  }
  if (!on) addFreedReply(o, body);
  s->log(false, std::string(on ? "pinned " : "released ") + item.name);
  if (item.isFolder) {
    o.folders.push_back(item.name);
    if (on) {
      // Asked after the pin, and only for the size of the download: the folder counts as kept
      // offline even if this fails.
      auto readiness = client.request(app::DaemonOp::readiness, idBody(item));
      if (readiness.ok())
        if (auto r = app::decodeReadiness(*readiness)) o.toFetch += r->missingBytes;
    } else if (before) {
      // The min keeps the difference from dropping below zero: 10 files with 4 unpinned add 6, and
      // 4 files with 6 unpinned add 0.
      o.unpinned += static_cast<int64_t>(before->files - std::min(before->files, before->unpinned));
    }
  } else {
    o.done += 1;
    o.names.push_back(item.name);
    if (!on && item.pinned) o.unpinned += 1;
  }
  return true;
}

void checkProgress(const Surround& s, const std::shared_ptr<Run>& run, bool first) {
  // A flag that cannot be read counts as done, so the chain of checks ends rather than repeating
  // forever.
  if (run->done.get().value_or(true)) return;
  if (first)
    s->log(false, "free-up: no answer after " + std::to_string(PinRun::kFirstStill) + " s; said it is still clearing");
  std::optional<uint64_t> freed;
  // front() needs at least one job, which sendJobs ensures before it schedules the first check.
  if (auto status = s->freeing(run->jobs.front().socketPath)) freed = status->freed;
  s->postNotice(run->identifier, stillTitle(run->anyPinned), stillBody(run->jobs.size(), freed));
  s->after(PinRun::kStillEvery, [s, run] { checkProgress(s, run, false); });
}

void sendJobs(std::weak_ptr<FinderSync> weak, const Surround& s, const std::shared_ptr<Run>& run) {
  // Scheduled before the first request, because that request may block this thread for up to
  // kRequestLimit.
  if (!run->on && !run->jobs.empty()) s->after(PinRun::kFirstStill, [s, run] { checkProgress(s, run, true); });
  for (const Job& job : run->jobs) {
    auto client = s->client(job.socketPath, PinRun::kRequestLimit);
    // sendJob returns false for refusals and failures alike; a rise in failed is what tells them
    // apart.
    const int64_t failedBefore = run->outcome.failed;
    if (sendJob(job.item, run->on, *client, run->outcome, s)) run->answered.push_back(job);
    if (run->outcome.failed > failedBefore) run->outcome.unanswered.push_back(job.path);
  }
  // Set before finish is queued, so a check that starts later cannot post "still" over the outcome
  // notice.
  run->done.set(true);
  s->onWorkQueue([weak, s, run] {
    if (auto sync = weak.lock()) finish(*sync, s, run);
  });
}

// A path that resolves to nothing raises failed but does not stop the rest. Even with no jobs the
// run goes on to sendJobs, since finish posts the notice.
void gatherJobs(std::weak_ptr<FinderSync> weak, FinderSync& sync, const Surround& s, std::vector<std::string> paths,
                bool on) {
  auto run = std::make_shared<Run>();
  run->on = on;
  run->outcome.disk = s->disk;
  if (paths.empty()) s->log(true, std::string(directionWord(on)) + ": the file manager handed over no selection");
  for (const std::string& given : paths) {
    // Names are looked up in composed form: an "e" followed by a combining accent becomes the
    // single accented letter.
    const std::string path = platform::to_nfc(given);
    auto mount = sync.mountFor(path);
    std::optional<FileProviderItem> item;
    // A drive served through the shared socket may have another drive's item at the same path.
    if (mount && !mount->legacy && path != mount->root) {
      if (auto listing = sync.listFolder(parentOf(path))) {
        if (auto at = listing->find(platform::to_nfc(lastComponent(path))); at != listing->end()) item = at->second;
      }
    }
    if (!item) {
      s->log(true, std::string(directionWord(on)) + " of " + lastComponent(path) +
                       ": not found on a mounted drive's listing; nothing sent");
      run->outcome.failed += 1;
      continue;
    }
    if (item->isFolder && mount->client->supports(app::CAP_READINESS)) {
      run->jobs.push_back({path, *item, mount->socketPath, mount->client});
      continue;
    }
    for (auto& [file, fileItem] : sync.filesBelow({path})) {
      // A file already kept offline needs no request and is not counted in the outcome. A free up
      // sends every file.
      if (on && fileItem.pinned) continue;
      run->jobs.push_back({file, fileItem, mount->socketPath, mount->client});
    }
  }
  run->identifier = s->newIdentifier();
  run->anyPinned = std::any_of(run->jobs.begin(), run->jobs.end(), [](const Job& j) { return j.item.pinned; });
  if (!on) {
    for (const Job& job : run->jobs) {
      std::vector<std::string> jobPaths{job.path};
      if (job.item.isFolder) {
        std::vector<std::string> predicted;
        for (const auto& [file, fileItem] : sync.filesBelow({job.path})) {
          // A folder's own flag may be unset while files inside it are kept offline; this has to
          // be known before onlineOnly is set below.
          if (fileItem.pinned) run->anyPinned = true;
          jobPaths.push_back(file);
          const bool freed = willBeFreed(fileItem);
          if (freed) sync.setBadge("cloud", file, true);
          // The folder's badge is worked out from what its files will show: "cloud" for those to
          // be freed, their present badge for the others.
          predicted.push_back(freed ? "cloud" : FinderSync::fileBadgeId(fileItem));
        }
        sync.setBadge(FinderSync::folderIdOf(predicted), job.path, true);
      } else if (willBeFreed(job.item)) {
        sync.setBadge("cloud", job.path, true);
      }
      // Matched by endFreeing in finish, which runs for each job whatever the daemon answered.
      sync.beginFreeing(job.path, jobPaths);
    }
  }
  run->outcome.onlineOnly = run->anyPinned && !on;
  // Only the weak pointer goes along, as the reference is valid just for this call. From here the
  // outcome belongs to the sending thread.
  s->concurrently([weak, s, run] { sendJobs(weak, s, run); });
}

}  // namespace

void PinRun::start(std::weak_ptr<FinderSync> sync, std::shared_ptr<const PinRunSurroundings> s,
                   std::vector<std::string> paths, bool on) {
  s->onWorkQueue([sync, s, paths = std::move(paths), on]() mutable {
    // The lock keeps FinderSync alive while the jobs are gathered; if it is already gone, the run
    // ends without a request or a notice.
    if (auto held = sync.lock()) gatherJobs(sync, *held, s, std::move(paths), on);
  });
}

}  // namespace pelk::finder

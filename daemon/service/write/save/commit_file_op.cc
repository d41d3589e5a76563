/*
 * Installs a staged file as a named child of a folder and answers with what the index then holds
 * for it; a second function asks whether a file may still be written. The commit takes folder,
 * name and path from the body in that order, checks the path and the name, opens the file and
 * hands the cache a path to that descriptor. It then reads the entry and its version back under
 * the index lock to build the reply.
 */
#include "daemon/service/write/save/commit_file_op.h"

#include <chrono>

#include "daemon/core/cache/cache.h"
#include "daemon/core/index/index.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/write/save/stage_path.h"
#include "daemon/service/read/tree/check_name.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::service {
namespace {

wire::OpResult sentence(std::string text, ops::FailureClass c = ops::FailureClass::Unclassified) {
  return Err(wire::OpError(wire::Sentence{std::move(text), c}));
}

}  // namespace

wire::OpResult commit_file(Daemon& drive, const wire::Request& request) {
  // Guarantees the eight bytes of the folder id, so the read below can be dereferenced unchecked.
  if (request.body.size() < 8) return sentence("short body");
  wire::Body body(request.body);
  const int64_t folder = static_cast<int64_t>(*body.u64());
  auto name = body.str();
  if (!name) return sentence(name.error().text);
  auto local = body.str();
  if (!local) return sentence(local.error().text);
  const std::string given(*local);
  auto canonical = staged_path(drive.stage_roots, given);
  if (!canonical) return sentence(std::move(canonical).error(), ops::FailureClass::AppCompat);
  if (auto named = tree::check_name(*name); !named) return sentence(std::move(named).error());
  // Read through the descriptor the check opened, so the file installed is the file checked.
  auto fd = open_staged(drive.stage_roots, given, *canonical);
  if (!fd) return sentence(std::move(fd).error());
  // This path leads to the open file rather than to its name and holds only while fd is open, so
  // fd must outlast the install.
  const std::string opened = "/proc/self/fd/" + std::to_string(fd->get());

  const std::string what = "commit of " + std::string(*name) + " in folder " + std::to_string(folder) + " from " +
                           *canonical + ": ";
  cache::CacheResult<index::Installed> installed = [&] {
    // Released when the lambda returns, so this function does not itself hold the cache lock and
    // the index lock together.
    std::lock_guard hold(drive.cache->mu);
    return drive.cache->commit_file_to({index::Install::Child{folder, std::string(*name)}}, opened);
  }();
  if (!installed) {
    return Err(wire::OpError(wire::Refusal{what + installed.error().text(),
                                           ops::FailureClass::of_cache(installed.error()), 0xFF}));
  }
  // The file is already installed here: an error from now on means the read-back failed, not that
  // the commit was undone.
  std::lock_guard hold(*drive.index_lock);
  auto entry = drive.index->entry(installed->id);
  if (!entry) return sentence(entry.error().display(), ops::FailureClass::of_index(entry.error()));
  if (!*entry) return sentence("no item " + std::to_string(installed->id) + " after commit");
  auto version = drive.index->content_version(installed->id);
  if (!version) return sentence(version.error().display(), ops::FailureClass::of_index(version.error()));
  say(drive.label + ": committed " + installed->path + " (" + std::to_string((*entry)->size) + " bytes) from " +
      *canonical);
  wire::Bytes out;
  wire::put_u64(out, static_cast<uint64_t>(installed->id));
  wire::put_u64(out, static_cast<uint64_t>((*entry)->size));
  wire::put_u64(out, static_cast<uint64_t>(*version));
  return out;
}

bool held_for_write(Daemon& drive, int64_t file, opens::Clock::time_point now) {
  // The lock covers only the question, so the answer can be out of date once it is returned.
  std::lock_guard hold(drive.opens.lock);
  return drive.opens.value.may_write(static_cast<uint64_t>(file), now);
}

}  // namespace pelk::service

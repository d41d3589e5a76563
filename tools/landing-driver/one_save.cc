#include "tools/landing-driver/one_save.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <asio/detached.hpp>

#include "platform/files.h"
#include "platform/log.h"
#include "smb/adapter/board/board.h"
#include "smb/adapter/landing/landing_task.h"
#include "smb/adapter/landing/registry.h"
#include "smb/adapter/link/local_failure.h"
#include "smb/adapter/opens/open_mark.h"
#include "smb/adapter/scratch/make_safe.h"
#include "smb/adapter/scratch/scratch_pool.h"
#include "smb/adapter/scratch/writing.h"
#include "tools/campaign/landing_end.h"
#include "tools/campaign/save_bytes.h"
#include "tools/landing-driver/run_to_end.h"

namespace pelk::landing {
namespace {

using namespace smb::adapter;

constexpr uint64_t kPiece = 4 << 20;

// A stage of the written prefix, as the handle's write path offers one: the next range of a long
// save once 64 MiB more is written than is staged; a save shorter than that step, once two thirds
// of it are written, as one range of all it has, so that a short campaign stages too.
std::optional<Stager::Range> stage_to_offer(Stager& stager, uint64_t size) {
  if (size >= kStageStep) return stager.next_range();
  if (!stager.usable || stager.in_flight || stager.started || stager.written < size * 2 / 3) return std::nullopt;
  if (stager.written <= stager.staged_end) return std::nullopt;
  Stager::Range range{stager.staged_end, stager.written};
  stager.in_flight = true;
  stager.started = true;
  stager.offered_end = std::max(stager.offered_end, range.to);
  return range;
}

// CLOSE's step that makes the save safe, under the copy's commit lock, with the session line.
asio::awaitable<smb::SmbResult<void>> made_safe(Scratch& scratch) {
  auto held = co_await scratch.commit_lock.lock();
  co_return make_safe(scratch, true);
}

}  // namespace

bool make_one_save(const SaveParts& parts, const std::shared_ptr<Seen>& seen, const SaveOrder& order,
                   campaign::DriverLines& lines) {
  const campaign::DriveFile& file = order.file;
  // The open: the save still landing of this file comes first, then what the drive holds now.
  std::shared_ptr<Landing> earlier = parts.link->landing(file.id);
  auto item = run_to_end(parts.runtime, parts.link->metadata(file.id));
  if (!item) return false;
  auto made = parts.pool->create(0, file.name);
  if (!made) return false;
  std::unique_ptr<Scratch> scratch = std::move(made).value();
  scratch->file_id = file.id;
  scratch->base_version = item->version;
  scratch->seen = seen;
  scratch->opens = parts.opens;
  scratch->writing.emplace(Writing::register_writer(parts.link, file.id, *scratch));
  scratch->earlier_landing = std::move(earlier);
  std::optional<OpenMark> mark;
  if (parts.opens) mark.emplace(parts.opens, file.id, kOpenWrite);
  // A fresh copy holds the whole content from its first byte, so its prefix may be staged early.
  if (order.pre_stage) scratch->stager()->lock()->usable = true;

  const campaign::SaveStream stream(order.seed);
  campaign::Digest digest;
  std::vector<uint8_t> piece;
  for (uint64_t at = 0; at < order.size; at += piece.size()) {
    piece.resize(std::min(kPiece, order.size - at));
    stream.fill(at, piece);
    digest.add(piece);
    if (at == 0) scratch->set_dirty(true);
    if (auto written = platform::write_all(scratch->file().get(), piece, scratch->path()); !written) {
      log_line(fmt::format("landing driver: writing {} failed: {}", scratch->path(), written.error().text));
      return false;  // the copy ends owed without an intent: parked, and never acknowledged
    }
    std::optional<Stager::Range> range;
    {
      auto stager = scratch->stager()->lock();
      stager->written = at + piece.size();
      range = stage_to_offer(*stager, order.size);
    }
    if (range) {
      *scratch->pre_staging.lock() = maybe_stage(parts.runtime, scratch->path(), parts.link, scratch->stager(), *range);
    }
  }
  const std::string hex = digest.hex();
  lines.say(fmt::format("promise {} {} {} {} {}", order.key, file.id, order.size, hex, scratch->path()));

  // CLOSE of a save that lands in the background.
  std::shared_ptr<Landing> landing = register_landing(parts, *scratch);
  if (auto safe = run_to_end(parts.runtime, made_safe(*scratch)); !safe) {
    (void)deregister_landing(*parts.link, file.id, landing);
    if (parts.board) parts.board->drop_row(parts.link->share_name(), file.id);
    landing->finish(LandingOutcome::ended());
    mark.reset();
    log_line(fmt::format("landing driver: {} could not be made safe: {}", order.key, error_text(safe.error())));
    scratch.reset();
    lines.say(fmt::format("unsafe {}", order.key));
    return true;
  }
  lines.say(fmt::format("ack {} {} {} {} {}", order.key, file.id, scratch->base_version.load(), order.size, hex));
  campaign::tell_end(parts.runtime, landing, order.key, lines);
  asio::co_spawn(parts.runtime, landing_task(parts, std::move(scratch), std::move(mark), landing), asio::detached);
  return true;
}

}  // namespace pelk::landing

// Deleting, renaming, the Trash, the end of a tree and the share's free space.
#include <asio/experimental/awaitable_operators.hpp>

#include "platform/log.h"
#include "smb/adapter/backend/backend.h"
#include "smb/adapter/backend/names.h"
#include "smb/adapter/file/icon_item.h"
#include "smb/adapter/scratch/actor_trailer.h"

namespace pelk::smb::adapter {
namespace {

// The delete request's flag byte as the daemon reads it: any value but 0 lets a folder go with
// everything in it; 0 refuses a folder that is not empty.
constexpr uint8_t kOnlyIfEmpty = 0;
constexpr uint8_t kWithContents = 1;

SmbError fail(SmbError::Kind kind) { return SmbError(kind); }

// The bare folder does not count: ".Trashes/501/report.docx" is under the Trash, while ".Trashes"
// alone has one component and is not.
bool under_trash(const SmbPath& path) { return path.components.size() > 1 && path.components.front() == ".Trashes"; }

}  // namespace

// Shared last step of unlink and remove_id. A file is settled and then deleted. A folder has to
// pass two checks first, and even then the request carries kOnlyIfEmpty, so this path never asks
// for a folder's contents to go with it.
asio::awaitable<SmbResult<void>> Backend::remove(uint64_t id, bool folder, std::optional<SeenVersion> base,
                                                 uint64_t value) {
  Bytes trailer;
  if (auto made = actor_trailer(trailer, base, value, false); !made) co_return made;
  if (!folder) {
    co_await link().settle(id);
    co_return co_await link().delete_item(id, kOnlyIfEmpty, trailer);
  }
  // The listing below cannot replace this capability: an entry created between the listing and the
  // delete is caught only by a daemon that enforces the flag.
  if (!(share_->capabilities & kDaemonEnforcesOnlyIfEmpty)) {
    log_line("pelkos-smb: refusing to delete folder " + std::to_string(id) +
             ": this daemon does not report that it enforces only_if_empty, so a delete could cascade");
    co_return Err(fail(SmbError::AccessDenied));
  }
  // Listing first lets a folder with entries answer NotEmpty without a delete request being sent.
  auto listed = co_await link().list_as(id, false);
  if (!listed) co_return std::move(listed).failure();
  if (!listed->empty()) co_return Err(fail(SmbError::NotEmpty));
  co_return co_await link().delete_item(id, kOnlyIfEmpty, trailer);
}

SmbTask<void> Backend::unlink(SmbPath path) {
  // The look-up is for the item that carries the stream; the stream's own name is used only once
  // that item is found.
  auto located = co_await locate(path.without_stream());
  if (!located) co_return std::move(located).failure();
  auto& [parent, found] = *located;
  if (!found) co_return Err(fail(SmbError::NotFound));
  // A path naming a stream removes just that stream, by setting it to no value, and returns before
  // anything touches the item itself.
  if (path.stream) {
    if (found->id == 0 || found->id == kIconId) co_return Err(fail(SmbError::AccessDenied));
    co_return co_await link().stream_set(found->id, *path.stream, std::nullopt);
  }
  if (found->id == kIconId || found->id == 0) co_return Err(fail(SmbError::AccessDenied));
  std::optional<SeenVersion> base;
  // Only files carry a seen version into the delete. It is looked up by the name the drive gave in
  // found, which may differ in case from the one the client sent.
  if (!found->is_folder()) base = share_->seen->base(parent.id, found->name);
  auto removed = co_await remove(found->id, found->is_folder(), base, 0);
  if (!removed) co_return removed;
  // Reached only after a successful delete, so a refused or failed one leaves what refusals_ holds
  // for the name as it was.
  refusals_->left(parent.id, found->name);
  co_return removed;
}

// Deletes by id, for unlink_id with trash false and for move_to with trash true. The flag matters
// only for folders: a trashed folder goes with its contents, while any other folder must be empty.
// Files take the same route either way.
asio::awaitable<SmbResult<void>> Backend::remove_id(uint64_t id, uint64_t value, bool trash) {
  if (id == kIconId) co_return Err(fail(SmbError::AccessDenied));
  // The parent may be absent. The delete still goes ahead then, but without a seen version and
  // without telling refusals_, since both are keyed by parent and name.
  auto placed = co_await link().placed(id);
  if (!placed) co_return std::move(placed).failure();
  const auto& [item, parent] = *placed;
  if (item.is_folder() && trash) {
    if (!(share_->capabilities & kDaemonRetainsDeletes)) {
      log_line("pelkos-smb: refusing to trash folder " + std::to_string(id) +
               ": this daemon does not report retaining deletes, so moving it to the Trash would destroy "
               "everything in it");
      co_return Err(fail(SmbError::AccessDenied));
    }
    Bytes trailer;
    if (auto made = actor_trailer(trailer, std::nullopt, value, false); !made) co_return made;
    // No listing and no emptiness check here: everything in the folder goes with it, which is why
    // the retention capability was required above.
    auto deleted = co_await link().delete_item(id, kWithContents, trailer);
    if (deleted && parent) refusals_->left(*parent, item.name);
    co_return deleted;
  }
  std::optional<SeenVersion> base;
  if (!item.is_folder() && parent) base = share_->seen->base(*parent, item.name);
  auto removed = co_await remove(id, item.is_folder(), base, value);
  if (removed && parent) refusals_->left(*parent, item.name);
  co_return removed;
}

OptionalSmbTask<void> Backend::unlink_id(uint64_t identity, uint64_t opened_at) {
  co_return std::optional<SmbResult<void>>(co_await remove_id(identity, opened_at, false));
}

// Asks the questions remove would ask of a folder, but deletes nothing. A yes can go stale before
// the delete, so remove checks again.
OptionalSmbTask<void> Backend::can_unlink_id(uint64_t identity) {
  using Answer = std::optional<SmbResult<void>>;
  if (identity == kIconId) co_return Answer(Err(fail(SmbError::AccessDenied)));
  auto item = co_await link().metadata(identity);
  if (!item) co_return Answer(std::move(item).failure());
  if (!item->is_folder()) co_return Answer(SmbResult<void>{});
  if (!(share_->capabilities & kDaemonEnforcesOnlyIfEmpty)) co_return Answer(Err(fail(SmbError::AccessDenied)));
  auto listed = co_await link().list_as(identity, false);
  if (!listed) co_return Answer(std::move(listed).failure());
  if (!listed->empty()) co_return Answer(Err(fail(SmbError::NotEmpty)));
  co_return Answer(SmbResult<void>{});
}

SmbTask<void> Backend::rename(SmbPath from, SmbPath to, bool replace_if_exists) {
  if (from.stream || to.stream) co_return Err(fail(SmbError::NotSupported));
  auto source = co_await locate(from);
  if (!source) co_return std::move(source).failure();
  if (!source->second) co_return Err(fail(SmbError::NotFound));
  const Item item = *source->second;
  if (item.id == kIconId || item.id == 0) co_return Err(fail(SmbError::AccessDenied));
  auto destination = co_await locate(to);
  if (!destination) co_return std::move(destination).failure();
  if (to.components.empty()) co_return Err(fail(SmbError::NameInvalid));
  const auto& [folder, existing] = *destination;
  // Finding the item itself is no conflict. Renaming x.txt to X.TXT in place can find the same id
  // at the destination, and must not be answered with Exists.
  const bool other = existing && existing->id != item.id;
  // The server core asks for no replacement only when it has not checked the target itself.
  if (other && !replace_if_exists && !under_trash(to)) co_return Err(fail(SmbError::Exists));
  // No rename replaces a folder, as on any volume the client knows.
  if (other && existing->is_folder()) co_return Err(fail(SmbError::Exists));
  if (other) co_await link().settle(existing->id);
  // The last argument asks move_to to judge the new name, which is done only when no item was
  // found there.
  co_return co_await move_to(item.id, item.name, source->first.id, folder.id, to.components.back(), to, !existing);
}

OptionalSmbTask<void> Backend::rename_id(uint64_t identity, SmbPath to, bool replace_if_exists) {
  using Answer = std::optional<SmbResult<void>>;
  using namespace asio::experimental::awaitable_operators;
  // The share's root is no item of a folder: it cannot be renamed or moved.
  if (identity == kIconId || identity == 0 || to.stream) co_return Answer(Err(fail(SmbError::AccessDenied)));
  // Both requests run at once and both results are awaited. Failures come back as values, so one
  // does not cancel the other; if both fail, the destination's error is the one returned.
  auto [destination, placed] = co_await (locate(to) && link().placed(identity));
  if (!destination) co_return Answer(std::move(destination).failure());
  if (!placed) co_return Answer(std::move(placed).failure());
  if (to.components.empty()) co_return Answer(Err(fail(SmbError::NameInvalid)));
  const std::string& new_name = to.components.back();
  const auto& [folder, existing] = *destination;
  // Without replacement, the whole destination folder is listed and compared by name, so another
  // entry with a matching name is found even when the look-up returned the renamed item itself.
  if (!replace_if_exists && !under_trash(to)) {
    auto listed = co_await link().list_as(folder.id, false);
    if (!listed) co_return Answer(std::move(listed).failure());
    for (const Item& entry : *listed)
      if (entry.id != identity && names::same_name(entry.name, new_name)) co_return Answer(Err(fail(SmbError::Exists)));
  }
  if (existing && existing->id != identity && existing->is_folder()) co_return Answer(Err(fail(SmbError::Exists)));
  if (existing && existing->id != identity) co_await link().settle(existing->id);
  const auto& [item, parent] = *placed;
  co_return Answer(co_await move_to(identity, item.name, parent, folder.id, new_name, to, !existing));
}

// Common end of rename and rename_id, which have already dealt with conflicts at the destination.
// The steps run in order: divert to the Trash, judge the name, choose the seen version, send the
// request, then update this share's records.
asio::awaitable<SmbResult<void>> Backend::move_to(uint64_t id, const std::string& old_name,
                                                  std::optional<uint64_t> old_folder, uint64_t new_folder,
                                                  const std::string& new_name, const SmbPath& destination, bool judge) {
  // A move into the Trash becomes a delete by id; the destination's folder and name are not used.
  if (under_trash(destination)) co_return co_await remove_id(id, 0, true);
  const bool same = names::same_name(old_name, new_name);
  if (judge && !same) {
    auto judged = co_await judge_new(new_name, destination, new_folder);
    if (!judged) co_return judged;
  }
  // An unknown old folder counts as a move, never as staying.
  const bool stays = old_folder && *old_folder == new_folder;
  std::optional<SeenVersion> base = share_->seen->base(new_folder, new_name);
  // A deletion name is new in the folder, so the version is taken from the name the item had until
  // now, as unlink does for a file.
  if (judge && stays && names::is_deletion_name(new_name)) base = share_->seen->base(new_folder, old_name);
  // Open in any mode, reading included: the daemon keeps a file open here in step with its name.
  const bool open_here = share_->parts.opens && share_->parts.opens->holds(id);

  // A name of 65,535 bytes passes and one of 65,536 is refused before any request is built.
  if (new_name.size() >= 65'536) co_return Err(fail(SmbError::NameInvalid));
  Bytes trailer;
  if (auto made = actor_trailer(trailer, base, 0, open_here); !made) co_return made;
  auto moved = co_await link().rename(id, new_folder, new_name, trailer);
  if (!moved) co_return moved;

  // What this share saw of the item now stands under the new name only.
  share_->seen->moved(id, new_folder, new_name);
  // Changing only the case within one folder keeps the name in use, so refusals_ is not told.
  // Moving to another folder under the same name does leave the old one.
  if (old_folder && !(stays && same)) refusals_->left(*old_folder, old_name);
  co_return SmbResult<void>{};
}

// Takes the bytes that unfinished saves still have to deliver off the daemon's free figure, so the
// same room is not promised twice.
asio::awaitable<std::optional<FreeSpace>> Backend::free_space() {
  auto room = co_await link().free_bytes();
  if (!room) co_return std::nullopt;
  uint64_t owed = 0;
  {
    // The map stays locked for the whole sum, and each stager is locked inside it. Nothing is
    // awaited while they are held.
    auto landings = link().landings().lock();
    for (const auto& [file, of_file] : *landings)
      for (const auto& landing : of_file) {
        // Stays 0 for a landing without staging, which then owes its full size. With size 100, 40
        // staged and a commit mark of 60, delivered is 60 and 40 is owed.
        uint64_t delivered = 0;
        // What the daemon holds of it: the prefix it confirmed staged, or what the commit has
        // reported; offered stages are not there yet.
        if (const auto& staging = landing->staging()) {
          auto stager = staging->lock();
          delivered = stager->staged_end;
          if (stager->commit_progress) delivered = std::max(delivered, stager->commit_progress->high_water());
        }
        if (landing->size() > delivered) owed += landing->size() - delivered;
      }
  }
  // The values are unsigned, so the comparison keeps the result from wrapping: 30 available with
  // 40 owed gives 0.
  const uint64_t available = room->available > owed ? room->available - owed : 0;
  co_return FreeSpace{room->capacity, available};
}

}  // namespace pelk::smb::adapter

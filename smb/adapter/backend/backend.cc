/*
 * Turns a client's path and open options into a handle. `open` sends stream paths to
 * `open_stream`, walks the others with `locate`, applies the disposition and the kind checks, and
 * then answers a read-only or folder File itself or passes on to `open_for_writing`. That last
 * path takes its steps in a fixed order: reservation, scratch copy, label, the daemon's create, so
 * a refusal by an early step leaves no new file on the drive. Other opens may run at each await,
 * so what a look-up found can be out of date by the next step; the reservation is what keeps a
 * second writer out meanwhile.
 */
#include "smb/adapter/backend/backend.h"

#include <cstdlib>

#include "platform/fault_point.h"
#include "platform/log.h"
#include "smb/adapter/backend/names.h"
#include "smb/adapter/backend/small_handles.h"
#include "smb/adapter/board/board.h"
#include "smb/adapter/file/icon_item.h"
#include "smb/adapter/file/switches.h"
#include "smb/adapter/landing/landing_reader.h"
#include "smb/adapter/landing/lost_creation.h"
#include "smb/adapter/scratch/copy_label.h"
#include "smb/adapter/scratch/writing.h"

namespace pelk::smb::adapter {
namespace {

constexpr uint8_t kFlagRefused = 0x02;
constexpr uint8_t kFlagResident = 0x08;
constexpr uint8_t kFlagUploading = 0x80;

// Read once and kept for the life of the process, while the two switches below are read anew at
// each call. Being set is what counts for all three: even the value "0" turns the switch on.
bool no_open_gate() {
  static const bool set = std::getenv("PELK_SMB_NO_OPEN_GATE") != nullptr;
  return set;
}
bool may_stage_early() { return std::getenv("PELK_SMB_NO_STAGE") == nullptr; }
bool no_server_copy() { return std::getenv("PELK_SMB_NO_SERVER_COPY") != nullptr; }

bool truncating(Disposition d) { return d == Disposition::OverwriteIf || d == Disposition::Overwrite; }

SmbError fail(SmbError::Kind kind) { return SmbError(kind); }

// What the daemon's create just made, known without asking it back: an empty file at content
// version 0 with no flags, or a folder, timed now. A save from the new handle starts from version
// 0, so a change another writer made to the file meanwhile is never written over.
Item created_item(std::string name, uint64_t id, bool folder) {
  // A clock reading below zero becomes 0, since casting it to unsigned would give a time in the
  // far future.
  const int64_t now = platform::wall_millis();
  const uint8_t flags = folder ? 0x01 : 0;
  return Item{std::move(name), id, 0, 0, now < 0 ? 0 : static_cast<uint64_t>(now), flags};
}

}  // namespace

// Made without asking the daemon. Id 0 is how `locate` and `open_stream` recognise the root later.
Item root_item() {
  const int64_t now = platform::wall_millis();
  return Item{std::string(kRootName), 0, 0, 1, now < 0 ? 0 : static_cast<uint64_t>(now), 0x01};
}

// Built on the first call, which the language guards against concurrent callers, and shared from
// then on. It is const because each handle on the root's record is given the same bytes.
const std::shared_ptr<const Bytes>& root_finder_info() {
  static const std::shared_ptr<const Bytes> record = [] {
    Bytes b(60, 0);
    const uint8_t head[16] = {0x41, 0x46, 0x50, 0x00, 0x00, 0x00, 0x01, 0x00,
                              0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00};
    std::copy(std::begin(head), std::end(head), b.begin());
    b[24] = 0x04;
    return std::make_shared<const Bytes>(std::move(b));
  }();
  return record;
}

// The constructor is private, so std::make_shared cannot reach it. The object has to be owned by a
// shared_ptr from the start for shared_from_this to work.
std::shared_ptr<Backend> Backend::make(std::shared_ptr<const FileShare> share, std::shared_ptr<NameRefusals> refusals) {
  return std::shared_ptr<Backend>(new Backend(std::move(share), std::move(refusals)));
}

uint32_t Backend::capabilities() const {
  uint32_t word = 0;
  if (share_->capabilities & kDaemonStreams) word |= kCapNamedStreams;
  if ((share_->capabilities & kDaemonClonesOnto) && !no_server_copy()) word |= kCapServerSideCopy;
  return word;
}

void Backend::request_began() { share_->parts.opens->request_began(); }
void Backend::request_ended() { share_->parts.opens->request_ended(); }
void Backend::tree_gone() {
  link().tree_gone().modify([](uint64_t& count) { ++count; });
}

// --- Look-ups --------------------------------------------------------------------------------------

asio::awaitable<SmbResult<std::optional<Item>>> Backend::child(const Item& parent, const std::string& name) {
  if ((share_->capabilities & kDaemonChild) && !no_op_child()) co_return co_await link().child(parent.id, name);
  // The exchange lets one caller per backend write the warning, even when several look-ups arrive
  // here at once.
  if (!listing_warned_.exchange(true))
    log_line("pelkos-smb: this daemon does not serve OP_CHILD, so every path lookup lists the whole folder; "
             "listings in a large bin will be slow");
  auto listed = co_await link().list_as(parent.id, false);
  if (!listed) co_return std::move(listed).failure();
  for (Item& item : *listed)
    if (names::same_name(item.name, name)) co_return std::optional<Item>(std::move(item));
  co_return std::optional<Item>();
}

// Walks from the root, one look-up per component. For the components a, b, c it finds a in the
// root, b in a, then c in b. A missing a or b is PathNotFound and a file in their place
// NotADirectory, but a missing c is a success with no item, because the caller may be about to
// create it.
asio::awaitable<SmbResult<std::pair<Item, std::optional<Item>>>> Backend::locate(const SmbPath& path) {
  Item parent = root_item();
  // The root is answered as its own parent, so callers need no special case for an empty path.
  if (path.components.empty()) co_return std::pair<Item, std::optional<Item>>(parent, parent);
  for (size_t i = 0; i + 1 < path.components.size(); ++i) {
    auto found = co_await child(parent, path.components[i]);
    if (!found) co_return std::move(found).failure();
    if (!*found) co_return Err(fail(SmbError::PathNotFound));
    if (!(*found)->is_folder()) co_return Err(fail(SmbError::NotADirectory));
    parent = std::move(**found);
  }
  const std::string& last = path.components.back();
  auto found = co_await child(parent, last);
  if (!found) co_return std::move(found).failure();
  // Reached only when the daemon has no such item in the root, so a real file of that name wins
  // over the share's own icon.
  if (!*found && parent.id == 0 && last == kIconName && share_->icon)
    co_return std::pair<Item, std::optional<Item>>(parent, icon_item(*share_->icon));
  co_return std::pair<Item, std::optional<Item>>(std::move(parent), std::move(*found));
}

// --- Opening ---------------------------------------------------------------------------------------

std::unique_ptr<Handle> Backend::read_only_file(Item item, uint64_t folder, uint8_t mode, int64_t began) {
  FileOpen open;
  // The item is still read here and for the mark, so it is moved into `open` only after both.
  if (!item.is_folder()) open.landing_reader = landing_reader(link(), item, began);
  // An open that asks for neither reading, writing nor delete-on-close has mode 0 and is not
  // entered in the shared opens.
  if (mode != 0) open.mark.emplace(share_->parts.opens, item.id, mode);
  open.folder = folder;
  open.opened_at = wall_millis_now();
  open.open_began = began;
  open.item = std::move(item);
  return std::make_unique<File>(share_, std::move(open));
}

SmbTask<std::unique_ptr<Handle>> Backend::open(SmbPath path, OpenOptions o) {
  if (path.stream) co_return co_await open_stream(std::move(path), o);
  // Taken before the first look-up, so the time lies before anything this open learns about the
  // file.
  const int64_t began = link().clock().now();
  auto located = co_await locate(path);
  if (!located) co_return std::move(located).failure();
  auto [parent, found] = std::move(*located);
  const std::string name = path.components.empty() ? std::string(kRootName) : path.components.back();
  const uint8_t mode = (o.read ? kOpenRead : 0) | (o.write ? kOpenWrite : 0) | (o.delete_on_close ? kOpenDeleteOnClose : 0);

  bool folder = false;
  if (found) {
    if (o.disposition == Disposition::Create) co_return Err(fail(SmbError::Exists));
    folder = found->is_folder();
  } else {
    // A missing item goes on only under Create, OpenIf or OverwriteIf. Its name is judged before
    // anything is made, so a refused name leaves no trace on the drive.
    if (o.disposition != Disposition::Create && o.disposition != Disposition::OpenIf &&
        o.disposition != Disposition::OverwriteIf)
      co_return Err(fail(SmbError::NotFound));
    auto judged = co_await judge_new(name, path, parent.id);
    if (!judged) co_return std::move(judged).failure();
    folder = o.directory;
  }

  if (found && found->id == kIconId) {
    const bool plain = !o.write && !o.delete_on_close && !o.directory &&
                       (o.disposition == Disposition::Open || o.disposition == Disposition::OpenIf);
    if (!plain) co_return Err(fail(SmbError::AccessDenied));
    co_return std::unique_ptr<Handle>(std::make_unique<Furniture>(*found, share_->icon->current()));
  }

  // A new item takes its kind from o.directory, so this first check can only fail for an existing
  // file. The second also catches a new folder asked for with both directory and non_directory,
  // before it is created.
  if (!folder && o.directory) co_return Err(fail(SmbError::NotADirectory));
  if (folder && o.non_directory) co_return Err(fail(SmbError::IsDirectory));

  if (found) {
    if (found->flags & kFlagRefused) co_return Err(fail(SmbError::AccessDenied));
    // A folder must be empty already at the open to be accepted for delete-on-close.
    if (folder && o.delete_on_close) {
      auto listed = co_await link().list_as(found->id, false);
      if (!listed) co_return std::move(listed).failure();
      if (!listed->empty()) co_return Err(fail(SmbError::NotEmpty));
    }
    if (!folder) {
      if ((found->flags & kFlagUploading) && (o.data || o.write || o.delete_on_close || truncating(o.disposition))) {
        auto ok = co_await link().openable(found->id);
        if (!ok) co_return std::move(ok).failure();
      }
      // Asks the daemon before an open that needs existing bytes. With o.data, a file of size 5
      // and flags 0 is asked about; size 0, the resident flag, a truncating disposition or a save
      // still landing each skip the question.
      if (!(found->flags & (0x01 | kFlagResident)) && !truncating(o.disposition) && found->size > 0 && o.data &&
          !no_open_gate() && !link().landing(found->id)) {
        auto ok = co_await link().openable(found->id);
        if (!ok) co_return std::move(ok).failure();
      }
      if (o.delete_on_close && has_writer(found->id)) co_return Err(fail(SmbError::Sharing));
    }
  }

  // The plain case needs no second look-up: the item just found is used as it is. An OpenIf
  // without write access falls through and is looked up again below.
  if (found && !o.write && o.disposition == Disposition::Open)
    co_return read_only_file(std::move(*found), parent.id, mode, began);

  if (folder) {
    Item item;
    if (found) {
      item = std::move(*found);
    } else {
      auto id = co_await link().create(parent.id, true, name);
      if (!id) co_return std::move(id).failure();
      item = created_item(name, *id, true);
    }
    FileOpen open;
    open.item = std::move(item);
    open.folder = parent.id;
    open.opened_at = wall_millis_now();
    open.open_began = began;
    co_return std::unique_ptr<Handle>(std::make_unique<File>(share_, std::move(open)));
  }

  if (!o.write) {
    // Only an existing file is refused here; OverwriteIf on a missing name has nothing to truncate
    // and goes on to create it.
    if (found && truncating(o.disposition)) {
      log_line("pelkos-smb: refused a truncating open of " + found->name +
               " without write access; accepting it would report a truncation that did not happen");
      co_return Err(fail(SmbError::AccessDenied));
    }
    if (!found) {
      auto id = co_await link().create(parent.id, false, name);
      if (!id) co_return std::move(id).failure();
    }
    // The item is asked for again, so the handle starts from the daemon's present record. If the
    // file was removed since the look-up or the create, the open ends with NotFound.
    auto again = co_await child(parent, name);
    if (!again) co_return std::move(again).failure();
    if (!*again) co_return Err(fail(SmbError::NotFound));
    co_return read_only_file(std::move(**again), parent.id, mode, began);
  }

  co_return co_await open_for_writing(std::move(found), parent.id, name, o, mode, began);
}

SmbTask<std::unique_ptr<Handle>> Backend::open_for_writing(std::optional<Item> existing, uint64_t parent,
                                                           const std::string& name, OpenOptions o, uint8_t mode,
                                                           int64_t began) {
  const SaveParts& p = share_->parts;
  // An open that wants no data and no deletion need not fail because the file has a writer: it
  // gets a Renamer and takes no reservation.
  if (existing && o.disposition == Disposition::Open && !o.data && !o.delete_on_close && has_writer(existing->id))
    co_return std::unique_ptr<Handle>(std::make_unique<Renamer>(std::move(*existing), p.link, wall_millis_now()));

  // A file that does not exist yet has no id, so it is reserved by folder and name. Two opens
  // creating the same name then meet on one key before either asks the daemon.
  auto held = reserve(existing ? Key{KeyId{existing->id}} : Key{KeyName{parent, name}});
  if (!held) co_return std::move(held).failure();
  const bool truncates = truncating(o.disposition);
  // `fresh` means no earlier content is kept. OverwriteIf on an existing file is fresh with
  // `existing_file` true; a created file is fresh with it false; Open on an existing file is not
  // fresh.
  const bool fresh = truncates || !existing;
  const bool existing_file = existing.has_value();
  std::shared_ptr<Landing> landing;
  if (existing && (truncates || o.data)) landing = link().landing(existing->id);
  const bool continues = landing && !truncates;

  auto made = p.pool->create(parent, existing ? existing->name : name);
  if (!made) co_return std::move(made).failure();
  std::unique_ptr<Scratch> scratch = std::move(made).value();
  if (landing) {
    // A truncating open stops the earlier save, whose bytes it replaces. Otherwise the save goes
    // on and this open reads through it (`continues`).
    if (truncates) landing->stop();
    scratch->earlier_landing = landing;
  }

  Item item;
  if (existing) {
    item = std::move(*existing);
  } else {
    // Labelled before the drive is asked: a run that ends before the create answers leaves a copy
    // saying which file its open may have made, so that the next start takes that file back.
    label_copy(scratch->file().get(), {0, 0, parent, name, true});
    auto id = co_await link().create(parent, false, name);
    if (!id) co_return std::move(id).failure();
    PELK_FAULT_POINT("open_for_writing.created");
    // Once the create has answered, another open can find the file by its id. The id is therefore
    // reserved while the name is still held, leaving no gap between the two; if another writer got
    // the id first, this open fails.
    auto by_id = reserve(Key{KeyId{*id}});
    if (!by_id) co_return std::move(by_id).failure();
    held = std::move(by_id);  // the name-keyed reservation is released here
    item = created_item(name, *id, false);
    share_->seen->saw(parent, name, item.id, item.version);
  }

  scratch->file_id.store(item.id, std::memory_order_release);
  scratch->base_version.store(item.version, std::memory_order_release);
  // Replaces the provisional label now that the id is known. For a new a.txt in folder 7, {0, 0,
  // 7, a.txt, true} becomes {id, 0, 7, a.txt, true}; for an existing file the last field is false.
  label_copy(scratch->file().get(), {item.id, item.version, parent, item.name, !existing_file});
  if (!existing_file) scratch->created_at = item.version;
  scratch->opens = p.opens;
  scratch->seen = share_->seen;
  scratch->on_parked = on_parked_copy(p);
  scratch->writing.emplace(Writing::register_writer(p.link, item.id, *scratch));
  // Early staging needs a start from empty content. An existing file of 10 bytes qualifies under
  // OverwriteIf but not under Open, and a file whose earlier save is still landing qualifies only
  // when truncated.
  scratch->stager()->lock()->usable = may_stage_early() && !continues && (fresh || item.size == 0);
  if (fresh) scratch->filled.store(true);
  // A truncation of an existing file is owed even when nothing is written after it.
  if (fresh && existing_file) {
    // A newly created file is not marked: the daemon already holds it empty, so there is nothing
    // to save until a write.
    scratch->dirty()->store(true);
    scratch->set_dirty(true);
  }

  FileOpen open;
  open.folder = parent;
  open.opened_at = wall_millis_now();
  open.open_began = began;
  // From here the File's open state carries the reservation. On the earlier error returns it is
  // dropped with `held`, which frees the key for the next writer.
  open.reservations = std::move(*held).into_reservations();
  if (mode != 0) open.mark.emplace(p.opens, item.id, mode);
  if (continues) open.landing_reader = landing_reader(link(), item, began);
  open.scratch = std::move(scratch);
  open.item = std::move(item);
  co_return std::unique_ptr<Handle>(std::make_unique<File>(share_, std::move(open)));
}

SmbTask<std::unique_ptr<Handle>> Backend::open_stream(SmbPath path, OpenOptions o) {
  const std::string stream = *path.stream;
  // The base file must exist already: no disposition creates it, so even Create on a stream of a
  // missing file is NotFound.
  auto located = co_await locate(path.without_stream());
  if (!located) co_return std::move(located).failure();
  auto& found = located->second;
  if (!found || found->id == kIconId) co_return Err(fail(SmbError::NotFound));
  // Answered before the capability check, so the root's record can be read even from a daemon
  // without streams. OpenIf without write access counts as a plain read.
  if (found->id == 0) {
    if (stream != kFinderInfo) co_return Err(fail(SmbError::NotFound));
    if (o.write || o.delete_on_close || o.disposition == Disposition::Create || truncating(o.disposition)) {
      log_line("pelkos-smb: refused a write to the share root's FinderInfo; it is fixed");
      co_return Err(fail(SmbError::AccessDenied));
    }
    co_return std::unique_ptr<Handle>(std::make_unique<Furniture>(*found, root_finder_info()));
  }
  if (o.directory) co_return Err(fail(SmbError::NotFound));
  if (!(share_->capabilities & kDaemonStreams)) co_return Err(fail(SmbError::NotSupported));
  auto listed = co_await link().streams(found->id);
  if (!listed) co_return std::move(listed).failure();
  bool exists = false;
  for (const StreamInfo& s : *listed) exists = exists || s.name == stream;

  Bytes bytes;
  bool loaded = false;
  if (exists) {
    if (o.disposition == Disposition::Create) co_return Err(fail(SmbError::Exists));
    // A truncating open skips the fetch, as the old bytes would be thrown away.
    if (!truncating(o.disposition)) {
      if (stream.size() > Daemon::kTextLimit) co_return Err(fail(SmbError::NameInvalid));
      auto got = co_await link().stream_get(found->id, stream);
      if (!got) co_return std::move(got).failure();
      bytes = std::move(*got);
      loaded = true;
    }
  } else if (o.disposition == Disposition::Open || o.disposition == Disposition::Overwrite) {
    co_return Err(fail(SmbError::NotFound));
  }
  // Nothing has been written to the daemon by this point, even for a new stream. The last two
  // arguments are false, false for reading an existing stream, true, false for writing to one, and
  // true, true for a created or truncated one, whether or not write access was asked for.
  co_return std::unique_ptr<Handle>(
      std::make_unique<Stream>(std::move(*found), stream, share_->parts.link, std::move(bytes), o.write || !loaded, !loaded));
}

}  // namespace pelk::smb::adapter

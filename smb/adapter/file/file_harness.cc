/*
 * Serves File handles for one drive by starting coroutines on a small thread pool and blocking the
 * caller on a future until they answer. One FileShare is assembled at start and handed to each
 * File, so its handles use the same link, scratch pool and blocking pool. A writer first takes a
 * string key in a locked set, then gets a Scratch that is prepared step by step and moved, with
 * the reservation, into the FileOpen its File is built from. Readers take no key. Teardown depends
 * on order, because landings can be settled only while the thread pool still runs.
 */
#include "smb/adapter/file/file_harness.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "daemon/service/serve/wire/body.h"
#include "platform/files.h"
#include "smb/adapter/board/board.h"
#include "smb/adapter/landing/landing_reader.h"
#include "smb/adapter/landing/lost_creation.h"
#include "smb/adapter/scratch/copy_label.h"
#include "smb/adapter/scratch/private_files.h"
#include "smb/adapter/scratch/writing.h"

namespace pelk::smb::adapter {
namespace {

constexpr uint8_t kOpCapabilities = 15;
constexpr size_t kDriveTail = 8;

std::string id_key(uint64_t id) { return "id " + std::to_string(id); }
// The prefixes keep both kinds of key apart in one set: id 7 gives "id 7", and file a in folder 7
// gives "name 7 a". The number precedes the name, so spaces in a name cannot make two different
// pairs equal.
std::string name_key(uint64_t parent, const std::string& name) { return "name " + std::to_string(parent) + " " + name; }

// PELK_SMB_NO_STAGE is read at each use, as the backend reads it.
bool may_stage_early() { return std::getenv("PELK_SMB_NO_STAGE") == nullptr; }

}  // namespace

Result<std::unique_ptr<FileHarness>, std::string> FileHarness::start(HarnessSetup setup) {
  if (setup.drive_id.size() < kDriveTail) return Err("the drive id " + setup.drive_id + " is too short");
  // The length check above keeps this unsigned subtraction from wrapping. An id of exactly eight
  // characters is used whole; 0123456789ab gives 456789ab.
  const std::string folder = platform::join(setup.stage_root, setup.drive_id.substr(setup.drive_id.size() - kDriveTail));
  if (auto made = make_private_folders(folder); !made) return Err(made.error().text);

  std::unique_ptr<FileHarness> harness(new FileHarness(setup.runtime_threads));
  auto clock = setup.clock ? setup.clock : steady_timer_clock();
  auto cell = std::make_shared<SetOnce<std::string>>();
  cell->set(setup.drive_id);

  auto share = std::make_shared<FileShare>();
  std::shared_ptr<Board> board;
  if (setup.board_path) board = Board::make(*setup.board_path, std::nullopt, clock);
  auto link = Daemon::make({setup.drive_socket, setup.share_name, clock, board});
  share->parts = SaveParts{std::make_shared<ScratchPool>(folder, cell), link,
                           Opens::make(setup.drive_socket, std::nullopt), board, harness->runtime_.get_executor()};
  share->seen = setup.seen_clock ? std::make_shared<Seen>(setup.seen_clock) : std::make_shared<Seen>();
  share->icon = setup.icon;
  share->blocking = std::make_shared<BlockingPool>(setup.blocking_threads);
  share->capabilities = setup.capabilities;
  share->flush = setup.flush;
  // Set before the capability call can fail: that return destroys the harness, and the destructor
  // goes through own_ and share_.
  harness->own_ = share;
  harness->share_ = share;
  if (share->capabilities == 0) {
    auto caps = harness->run(link->call(kOpCapabilities, {}));
    if (!caps) return Err("the daemon did not say what it serves: " + caps.error().display());
    wire::Body reply(*caps);
    // A reply without a u64 leaves 0, and start still succeeds; capability tests such as the one
    // in File::list_dir then fail.
    share->capabilities = reply.u64().value_or(0);
  }
  return harness;
}

FileHarness::~FileHarness() {
  // Queued hand-overs first: they may still register landings. The pool stays in place, since a
  // save still running on the runtime may hand it one more job, which then runs where it is.
  own_->blocking->finish();
  std::vector<uint64_t> files;
  {
      // The ids are copied out and the lock dropped before settling, since run blocks this thread
      // while the work, on another one, may need the same map.
      auto held = link().landings().lock();
      for (const auto& [file, landings] : *held) files.push_back(file);
    }
  for (uint64_t file : files) run(link().settle(file));
  // Stopping comes after the settling, as work spawned on a stopped pool would not run and run
  // would wait forever. The join keeps pool threads from outliving the members.
  runtime_.stop();
  runtime_.join();
}

void FileHarness::run(asio::awaitable<void> work) {
  std::promise<void> done;
  std::future<void> ready = done.get_future();
  // The lambda may capture locals by reference because get() holds this frame until the promise is
  // set. Calling run from a pool thread ties that thread up, and with a pool of one it would never
  // return.
  asio::co_spawn(
      runtime_,
      [&]() -> asio::awaitable<void> {
        co_await std::move(work);
        done.set_value();
      },
      asio::detached);
  ready.get();
}

SmbResult<Reservations> FileHarness::reserve(const std::string& key) {
  if (!writers_.lock()->insert(key).second) return Err(SmbError(SmbError::Sharing));
  Reservations held;
  // The release action keeps a plain this, so it must not run after the harness is gone.
  held.add([this, key] { writers_.lock()->erase(key); });
  return held;
}

// Looks at the id key alone; a create that so far holds just its name key does not count.
bool FileHarness::reserved(uint64_t id) { return writers_.lock()->contains(id_key(id)); }

void FileHarness::await_landed(uint64_t id) {
  std::vector<std::shared_ptr<Landing>> of_file;
  {
    auto map = link().landings().lock();
    if (auto it = map->find(id); it != map->end()) of_file = it->second;
  }
  // Waits on a snapshot with the map unlocked; the shared pointers keep the landings alive, and
  // one registered later is not waited for.
  for (const auto& landing : of_file) (void)run(landing->over());
}

SmbResult<void> FileHarness::close(std::unique_ptr<File> file) { return run(Handle::close(std::move(file))); }

void FileHarness::close_on_teardown(std::unique_ptr<File> file) { run(Handle::close_on_teardown(std::move(file))); }

SmbResult<std::unique_ptr<File>> FileHarness::open(uint64_t id, OpenAs as) {
  const int64_t began = link().clock().now();
  auto placed = run(link().placed(id));
  if (!placed) return std::move(placed).failure();
  Item item = std::move(placed->first);
  const uint64_t parent = placed->second.value_or(0);

  FileOpen open;
  open.folder = parent;
  open.opened_at = wall_millis_now();
  open.open_began = began;
  const SaveParts& p = parts();
  // A folder takes this path whatever was asked for, and no key is reserved, so readers can open a
  // file that has a writer.
  if (as == OpenAs::Read || item.is_folder()) {
    if (!item.is_folder()) open.landing_reader = landing_reader(link(), item, began);
    open.mark.emplace(p.opens, item.id, kOpenRead);
    open.item = std::move(item);
    return std::make_unique<File>(share_, std::move(open));
  }

  auto held = reserve(id_key(id));
  if (!held) return std::move(held).failure();
  const bool truncating = as == OpenAs::Truncate;
  std::shared_ptr<Landing> landing = link().landing(id);
  // A plain write open goes on from the save still landing and gets a landing reader; a truncating
  // one stops that save instead. Both keep it as earlier_landing.
  const bool continues = landing && !truncating;
  auto made = p.pool->create(parent, item.name);
  if (!made) return std::move(made).failure();
  std::unique_ptr<Scratch> scratch = std::move(made).value();
  if (landing) {
    if (truncating) landing->stop();
    scratch->earlier_landing = landing;
  }
  scratch->file_id.store(id, std::memory_order_release);
  scratch->base_version.store(item.version, std::memory_order_release);
  scratch->opens = p.opens;
  scratch->seen = seen();
  scratch->on_parked = on_parked_copy(p);
  scratch->writing.emplace(Writing::register_writer(p.link, id, *scratch));
  // Early staging needs a copy that starts from nothing: a 10-byte file opened for Write gives
  // false, the same file truncated gives true, and an empty file gives true only if no landing is
  // being continued.
  scratch->stager()->lock()->usable = may_stage_early() && !continues && (truncating || item.size == 0);
  if (truncating) {
    // Without filled, File::read would pass over the empty copy and return the old bytes. The copy
    // is dirty before any write because the cut is itself a change.
    scratch->filled.store(true);
    scratch->dirty()->store(true);
    scratch->set_dirty(true);
  }
  if (continues) open.landing_reader = landing_reader(link(), item, began);
  open.reservations = std::move(held).value();
  open.mark.emplace(p.opens, id, kOpenRead | kOpenWrite);
  open.scratch = std::move(scratch);
  open.item = std::move(item);
  return std::make_unique<File>(share_, std::move(open));
}

std::unique_ptr<File> FileHarness::root() {
  FileOpen open;
  // Built without asking the drive; id 0 is what File::list_dir and File::list_streams test to
  // recognise the root.
  open.item = Item{"pelkbench", 0, 0, 1, wall_millis_now(), 0x01};
  open.opened_at = wall_millis_now();
  open.open_began = link().clock().now();
  open.mark.emplace(parts().opens, 0, kOpenRead);
  return std::make_unique<File>(share_, std::move(open));
}

SmbResult<std::unique_ptr<File>> FileHarness::create(uint64_t parent, const std::string& name) {
  const int64_t began = link().clock().now();
  // No id exists yet, so the name is reserved first: a second create of the same name meanwhile
  // gets Sharing before the drive is asked.
  auto by_name = reserve(name_key(parent, name));
  if (!by_name) return std::move(by_name).failure();
  const SaveParts& p = parts();
  // The scratch copy comes before the drive's create, so a failure here leaves no new item behind.
  auto made = p.pool->create(parent, name);
  if (!made) return std::move(made).failure();
  std::unique_ptr<Scratch> scratch = std::move(made).value();
  auto id = run(link().create(parent, false, name));
  if (!id) return std::move(id).failure();
  auto by_id = reserve(id_key(*id));
  if (!by_id) return std::move(by_id).failure();
  // Released only once the id key is held, so the new file is never without a reservation in
  // between.
  by_name->release();
  auto item = run(link().metadata(*id));
  if (!item) return std::move(item).failure();
  seen()->saw(parent, name, *id, item->version);

  scratch->file_id.store(*id, std::memory_order_release);
  scratch->base_version.store(item->version, std::memory_order_release);
  label_copy(scratch->file().get(), {*id, item->version, parent, name, true});
  scratch->created_at = item->version;
  scratch->opens = p.opens;
  scratch->seen = seen();
  scratch->on_parked = on_parked_copy(p);
  scratch->writing.emplace(Writing::register_writer(p.link, *id, *scratch));
  scratch->stager()->lock()->usable = may_stage_early();
  scratch->filled.store(true);

  FileOpen open;
  open.folder = parent;
  open.opened_at = wall_millis_now();
  open.open_began = began;
  open.reservations = std::move(by_id).value();
  open.mark.emplace(p.opens, *id, kOpenRead | kOpenWrite);
  open.scratch = std::move(scratch);
  open.item = std::move(*item);
  return std::make_unique<File>(share_, std::move(open));
}

}  // namespace pelk::smb::adapter

/*
 * Requests are routed by operation number through two tables of 256 handlers, one for the whole
 * fleet and one for a single drive. built_in() fills the tables, handle() picks the table by the
 * operation's scope, and for_drive() checks the slot and the drive's state before it runs a
 * handler. Failures of drive handlers pass through worded() on the way out; those of fleet
 * handlers are returned as they are.
 */
#include "daemon/service/serve/dispatch/dispatcher.h"

#include <cassert>
#include <chrono>
#include <utility>

#include "daemon/service/serve/wire/op_table.h"
#include "daemon/service/serve/fleet/note_request.h"
#include "daemon/service/serve/dispatch/still_uploading.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/write/opens/open_reports.h"
#include "daemon/service/serve/status/fleet_status.h"
#include "daemon/service/serve/status/saving.h"
#include "daemon/service/serve/status/transfers.h"
#include "daemon/service/drives/handover/adopt.h"
#include "daemon/service/drives/handover/drive_keys.h"
#include "daemon/service/drives/handover/grant.h"
#include "daemon/service/drives/handover/places.h"
#include "daemon/service/drives/handover/sign_in.h"
#include "daemon/service/drives/recover/recover_with.h"
#include "daemon/service/read/tree/registry_open_files.h"
#include "daemon/service/read/tree/tree_ops.h"
#include "daemon/service/read/trash/trash_ops.h"
#include "daemon/service/read/room/disk_check.h"
#include "daemon/service/read/room/room_ops.h"
#include "daemon/service/workers/moving/store_move.h"
#include "daemon/service/workers/moving/store_status.h"
#include "daemon/service/write/save/commit_file_op.h"
#include "daemon/service/write/save/commit_op.h"
#include "daemon/service/write/save/stage_op.h"
#include "daemon/service/read/files/read_ops.h"
#include "daemon/service/write/publish/publish_refused.h"
#include "daemon/service/read/pins/pin_op.h"
#include "daemon/service/read/readiness/readiness_op.h"
#include "daemon/service/workers/presence/presence_ops.h"
#include "daemon/service/workers/uploads/uploads_elsewhere.h"
#include "daemon/core/index/key.h"
#include "daemon/service/serve/wire/put.h"
#include "daemon/service/workers/away/leaving_ops.h"

namespace pelk::service {
namespace {

// These three must stay equal to the numbers registered in built_in(), since the dispatcher treats
// their requests specially.
constexpr uint8_t kOpenReport = 21;
constexpr uint8_t kPresence = 42;
constexpr uint8_t kRecover = 61;

wire::OpResult sentence(std::string text) { return Err(wire::OpError(wire::Sentence{std::move(text)})); }

}  // namespace

std::string not_served_yet(uint8_t op) {
  return "operation " + std::to_string(op) + " is not served by this daemon yet";
}

// The lambdas add what a handler needs besides its request, such as the time, the session or the
// places. Those calls sit inside the lambdas, so they run for each request and not once when the
// table is built. Setting a number again replaces its handler, which is how tests put in their
// own.
Handlers Handlers::built_in() {
  Handlers h;
  h.set_fleet(15, [](Fleet&, const wire::Request&) -> wire::OpResult {
    wire::Bytes out;
    wire::put_u64(out, kCapabilities);
    return out;
  });
  h.set_fleet(8, [](Fleet& fleet, const wire::Request&) { return status::drives(fleet); });
  h.set_fleet(9, [](Fleet& fleet, const wire::Request& r) { return status::reach(fleet, r, status::Clock::now()); });
  h.set_fleet(36, [](Fleet& fleet, const wire::Request&) { return status::refusals(fleet, status::Clock::now()); });
  h.set_fleet(58, [](Fleet& fleet, const wire::Request&) { return status::clear_progress(fleet); });
  h.set_fleet(19, [](Fleet& fleet, const wire::Request& r) { return status::transfers(fleet, r); });
  h.set_fleet(31, [](Fleet& fleet, const wire::Request&) { return status::saving(fleet, status::Clock::now()); });
  h.set_drive(21, [](Daemon& d, const wire::Request& r) { return opens::open_report(d, r, opens::Clock::now()); });
  h.set_drive(22, [](Daemon& d, const wire::Request& r) { return opens::in_use(d, r, opens::Clock::now()); });
  h.set_drive(23, [](Daemon& d, const wire::Request& r) { return opens::in_use_children(d, r, opens::Clock::now()); });
  h.set_drive(62, [](Daemon& d, const wire::Request&) { return opens::activity(d, opens::Clock::now()); });
  h.set_fleet(35, [](Fleet&, const wire::Request& r) { return handover::sign_in(r, session(), handover::places().gateway); });
  h.set_fleet(39, [](Fleet& fleet, const wire::Request& r) { return handover::drive_keys(fleet, r, handover::device_keys()); });
  h.set_fleet(47, [](Fleet& fleet, const wire::Request& r) { return handover::grant(fleet, r); });
  h.set_fleet(48, [](Fleet& fleet, const wire::Request& r) { return handover::adopt(fleet, r, handover::places().drives_dir); });
  h.set_fleet(61, [](Fleet& fleet, const wire::Request& r) { return recover::recover_with(fleet, r, handover::device_keys()); });
  // One RegistryOpenFiles is made here and given to the tree handlers as a group. Each handler is
  // moved out of the returned collection into the table.
  for (auto& [op, handler] : tree::tree_handlers(std::make_shared<tree::RegistryOpenFiles>())) h.set_drive(op, std::move(handler));
  h.set_drive(10, [](Daemon& drive, const wire::Request& r) { return commit_file(drive, r); });
  h.set_drive(14, [](Daemon& drive, const wire::Request& r) { return commit_to_reporting(drive, r); });
  h.set_drive(20, [](Daemon& drive, const wire::Request& r) { return stage(drive, r); });
  h.set_drive(1, read_whole);
  h.set_drive(4, read_range);
  h.set_drive(30, may_open);
  h.set_drive(49, [](Daemon& drive, const wire::Request&) { return publish::publish_refused(drive); });
  for (auto& [op, handler] : trash::trash_handlers()) h.set_drive(op, std::move(handler));
  h.set_fleet(6, [](Fleet& fleet, const wire::Request&) { return room::cache_stats(fleet, room::own_executable()); });
  h.set_fleet(7, [](Fleet& fleet, const wire::Request& r) { return room::clear(fleet, r); });
  h.set_fleet(50, [](Fleet& fleet, const wire::Request& r) { return room::check_limit(fleet, r); });
  h.set_fleet(56, [](Fleet& fleet, const wire::Request& r) { return room::drive_limit(fleet, r); });
  h.set_fleet(52, [](Fleet& fleet, const wire::Request& r) { return room::store_check(fleet, r, room::check_disk); });
  h.set_fleet(53, [](Fleet& fleet, const wire::Request& r) { return moving::store_move(fleet, r); });
  h.set_fleet(51, [](Fleet& fleet, const wire::Request& r) { return moving::store_status(fleet, r); });
  // The clock function itself is passed, not a time read from it, so volume() decides when to read
  // it.
  h.set_drive(38, [](Daemon& d, const wire::Request&) { return room::volume(d, std::chrono::steady_clock::now); });
  h.set_drive(5, pins::pin);
  h.set_fleet(54, away::store_leaving);
  h.set_fleet(55, away::store_away);
  h.set_drive(45, readiness::readiness);
  h.set_drive(42, [](Daemon& d, const wire::Request& r) { return presence::presence_of(d, r, presence::Clock::now()); });
  h.set_fleet(66, [](Fleet& fleet, const wire::Request&) { return presence::open_elsewhere(fleet, presence::Clock::now()); });
  h.set_fleet(60, [](Fleet& fleet, const wire::Request&) { return uploads::uploads_elsewhere(fleet, index::now_millis()); });
  return h;
}

// The assert catches a number that is not in the table or has the other scope, but only in builds
// without NDEBUG. A handler stored under the wrong scope would not be reached, because handle()
// chooses the table by scope. The index needs no check: a uint8_t fits the 256 entries.
void Handlers::set_fleet(uint8_t op, FleetHandler handler) {
  assert(find_op(op) && find_op(op)->scope == Scope::Fleet);
  fleet_[op] = std::move(handler);
}

void Handlers::set_drive(uint8_t op, DriveHandler handler) {
  assert(find_op(op) && find_op(op)->scope == Scope::Drive);
  drive_[op] = std::move(handler);
}

// The fleet is held by reference and must outlive the dispatcher; the handlers are moved in.
Dispatcher::Dispatcher(Fleet& fleet, Handlers handlers) : fleet_(fleet), handlers_(std::move(handlers)) {}

wire::OpResult Dispatcher::handle(const wire::Request& request) {
  std::optional<OpEntry> entry = find_op(request.op);
  // An unknown number also goes to the drive path, so the state of the drive is reported first.
  // Operation 63 answers the pending reason on a pending drive and "unknown opcode 0x3f" on a
  // serving one.
  if (!entry || entry->scope == Scope::Drive) return for_drive(request);
  const FleetHandler& handler = handlers_.fleet(request.op);
  if (!handler) return sentence(not_served_yet(request.op));
  wire::OpResult answer = handler(fleet_, request);
  // A refused recovery is the one failure logged here; the caller still gets the same answer.
  if (!answer.ok() && request.op == kRecover) {
    say("pelkos-daemon: OP_RECOVER refused: " + wire::text_of(answer.error()) + ". Nothing on this Mac was changed");
  }
  return answer;
}

// The order of the checks decides which sentence a client sees: missing slot, drive not serving,
// index being built, unknown opcode, short presence body, no handler.
wire::OpResult Dispatcher::for_drive(const wire::Request& request) {
  Slot* slot = fleet_.slot(request.position);
  if (!slot) return sentence("no such drive on this daemon");
  // This result must stay in scope until the handler returns, because the drive is used by
  // reference through it.
  auto serving = slot->serving();
  if (!serving.ok()) return sentence(std::move(serving).error());
  Daemon& drive = **serving;
  // The mounts' open-file reports are taken while the index is built: they touch only the registry
  // of open files, and a reporter refused pauses a minute, so a mount made as the walk ends would
  // have its open files shown as in use, and the app find a quiet moment to eject it, only then.
  if (drive.converging.load(std::memory_order_acquire) && request.op != kOpenReport) {
    return sentence(drive.label +
                    ": this drive's index is being built from the drive's heads (it was empty here), and it is not "
                    "served until that completes");
  }
  // This comes after the check above, so a request refused during the index build leaves no time
  // behind. It comes before the opcode check, so an unknown number does count as a request.
  if (note_request(drive, std::chrono::steady_clock::now())) drive.bell.ring();
  if (!find_op(request.op)) return sentence(unknown_opcode(request.op));
  // Presence needs eight bytes for its item id: 7 are refused and 8 or more pass. The check stands
  // before the handler lookup, so it holds for a replaced handler too.
  if (request.op == kPresence && request.body.size() < 8) return sentence("short body");
  const DriveHandler& handler = handlers_.drive(request.op);
  // Calling an empty std::function would throw, so a number without a handler is answered with a
  // sentence.
  if (!handler) return sentence(not_served_yet(request.op));
  wire::OpResult answer = handler(drive, request);
  if (answer.ok()) return answer;
  // worded() turns a failure caused by another device's upload into the still-uploading refusal
  // and leaves other failures as they are.
  return Err(worded(std::move(answer).error()));
}

// A pending slot has a name too, so the drive need not be serving.
std::optional<std::string> Dispatcher::slot_name(size_t position) const {
  const Slot* slot = fleet_.slot(position);
  if (!slot) return std::nullopt;
  return slot->name();
}

// Ends the open-file sessions a closed connection leaves behind. There is no check for an index
// being built, unlike in for_drive(): reports are accepted during the build, so their sessions
// must be ended then as well. With no handles, no slot or no serving drive there is nothing to
// end.
void Dispatcher::connection_ended(size_t position, uint64_t connection, const std::vector<uint64_t>& handles) {
  if (handles.empty()) return;
  Slot* slot = fleet_.slot(position);
  if (!slot) return;
  auto serving = slot->serving();
  if (!serving.ok()) return;
  opens::end_sessions(**serving, connection, handles, opens::Clock::now());
}

}  // namespace pelk::service

/*
 * Decodes two requests from the application, changes the state that steers a drive's storage, and
 * attaches its stores again so that the change takes effect. The first request goes through every
 * serving drive and touches those with a store on the named volume; the second works on one drive,
 * found by its id. State that must outlast the request goes into the drive's Watch record or its
 * storage record before the re-attach.
 */
#include "daemon/service/workers/away/leaving_ops.h"

#include <filesystem>
#include <mutex>

#include "daemon/core/stores/storage.h"
#include "daemon/service/workers/away/attach.h"
#include "daemon/service/workers/away/disk_calls.h"
#include "daemon/service/workers/away/status.h"
#include "daemon/service/workers/away/watch.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/read/room/serving.h"
#include "daemon/service/read/tree/replies.h"
#include "daemon/service/serve/wire/body.h"

namespace pelk::service::away {
namespace {

// Compared component by component, so "/Volumes/Card/" and "/Volumes/Card" are one place.
bool same_place(const std::string& a, const std::string& b) {
  std::filesystem::path pa(a), pb(b);
  auto ia = pa.begin(), ib = pb.begin();
  // A trailing slash gives a path an empty last component, which would otherwise make the two
  // paths differ in length.
  auto skip_empty = [](std::filesystem::path::iterator& it, const std::filesystem::path& p) {
    while (it != p.end() && it->empty()) ++it;
  };
  for (;;) {
    skip_empty(ia, pa);
    skip_empty(ib, pb);
    // Equal only if both paths run out together, so a parent folder does not match a path below
    // it.
    if (ia == pa.end() || ib == pb.end()) return ia == pa.end() && ib == pb.end();
    if (*ia != *ib) return false;
    ++ia;
    ++ib;
  }
}

// The block is built after the operation has done its work, so a failure here reports an error
// while a switch already written stays written.
wire::OpResult replied(Daemon& drive, const std::string& note) {
  auto block = status(drive, note);
  if (!block.ok()) return tree::failed(block.error());
  return std::move(*block);
}

}  // namespace

wire::OpResult store_leaving(Fleet& fleet, const wire::Request& request) {
  wire::Body in(request.body);
  auto path = in.str();
  if (!path.ok()) return tree::failed(path.error());
  const std::string leaving(*path);
  for (const auto& drive : room::serving_drives(fleet)) {
    const stores::Stores set = stores_of(*drive);
    std::vector<dev_t> ids;
    for (const auto* store : {&set.disk, &set.previous}) {
      if (*store && (*store)->volume && same_place((*store)->volume->found.mount.path, leaving)) {
        ids.push_back((*store)->volume->found.mount.fsid);
      }
    }
    // A drive with neither its current nor its previous store on that volume is left as it is. If
    // no drive uses the volume, the reply is the same empty success.
    if (ids.empty()) continue;
    const int64_t now = disk_calls().now();
    // Recorded before the re-attach, so the volume is already set aside when that runs. The mount
    // watch drops the entry once its time is up or the volume is gone.
    with(drive->root, [&](Watch& w) {
      for (dev_t id : ids) w.set_aside.emplace_back(id, now);
    });
    attach_again(*drive);
  }
  return wire::Bytes{};
}

wire::OpResult store_away(Fleet& fleet, const wire::Request& request) {
  wire::Body in(request.body);
  auto id = in.str();
  if (!id.ok()) return tree::failed(id.error());
  const std::string wanted(*id);
  auto verb = in.u8();
  if (!verb.ok()) return tree::failed(verb.error());
  std::shared_ptr<Daemon> drive = room::serving_drive(fleet, wanted);
  if (!drive) return tree::failed("no drive open on this Mac has that id, so its storage cannot be asked about");
  if (*verb > 2) return tree::failed("unknown storage verb " + std::to_string(*verb));
  auto storage = stores::Storage::read(drive->root);
  if (!storage.ok()) return tree::failed(storage.error().text);
  const std::string name = disk_name(*storage);

  if (*verb == 0) {
    // With no last mount table on record, the mount watch takes the next one it reads as changed
    // and attaches again.
    with(drive->root, [](Watch& w) { w.last_mounts.reset(); });
    attach_again(*drive);
    const stores::Stores set = stores_of(*drive);
    std::string note;
    if (set.disk_away) {
      note = "Still can't find " + name + ".";
    } else if (set.disk) {
      note = "Offline files are back.";
    }
    return replied(*drive, note);
  }
  const bool on = *verb == 1;
  // Switching on needs a disk that is away; otherwise nothing is written and the reply only
  // carries a note. Switching off goes ahead whether or not the disk is there.
  if (on && !stores_of(*drive).disk_away) return replied(*drive, name + " is connected.");
  auto wrote = stores::Storage::update(drive->root, stores::change::set_fallback(on));
  if (!wrote.ok()) return tree::failed(wrote.error().text);
  attach_again(*drive);
  say(std::string(kLogPrefix) + drive->label + ": \"Use this Mac\" is " +
      (on ? "on: cache is kept on this Mac until the disk is back" : "off"));
  return replied(*drive, "");
}

}  // namespace pelk::service::away

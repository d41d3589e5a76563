/*
 * Reads figures from fixed offsets in the reply and composes the window's text from them. The
 * first five figures are required; the storage disk's figure and its state byte are read only when
 * the reply is long enough to hold them, so a shorter reply still decodes. The text opens with
 * what was freed, lists each nonzero kept figure as a reason, and closes with the lost offline
 * mark.
 */
#include "app/spine/daemon/online_only_result.h"

#include <vector>

#include "app/spine/daemon/free_up_space.h"

namespace pelk::app {

std::optional<OnlineOnlyResult> OnlineOnlyResult::read(BodyView reply) {
  if (reply.size() < 40) return std::nullopt;
  OnlineOnlyResult r;
  r.freed = readWireU64(reply, 0);
  r.waiting = readWireU64(reply, 8);
  r.saving = readWireU64(reply, 16);
  r.keptOffline = readWireU64(reply, 24);
  r.inTrash = readWireU64(reply, 32);
  r.onStorageDisk = reply.size() >= 48 ? readWireU64(reply, 40) : 0;
  r.storageDiskReadOnly = reply.size() >= 49 && reply[48] == 2;
  return r;
}

std::string onlineOnlyLine(std::string_view name, const OnlineOnlyResult& r, bool wasKeptOffline) {
  const std::string item(name);
  std::string line;
  // Freed bytes decide the opening even when others were kept: 1 freed and 2000 waiting opens with
  // "Freed 1 byte" and gives the 2 KB as a reason.
  if (r.freed > 0) {
    line = "Freed " + byteCountText(r.freed) + " of " + item + " on this device. It stays on the drive.";
  } else if (r.waiting || r.saving || r.keptOffline || r.inTrash || r.onStorageDisk) {
    line = "Nothing of " + item + " could be cleared.";
  } else {
    line = "Nothing of " + item + " was on this device. It stays on the drive.";
  }
  std::vector<std::string> reasons;
  if (r.waiting) reasons.push_back(byteCountText(r.waiting) + " waiting to upload");
  if (r.saving) reasons.push_back(byteCountText(r.saving) + " in a save still running");
  if (r.keptOffline) reasons.push_back(byteCountText(r.keptOffline) + " used by a file kept offline");
  if (r.inTrash) reasons.push_back(byteCountText(r.inTrash) + " in Trash");
  if (r.onStorageDisk) {
    reasons.push_back(byteCountText(r.onStorageDisk) + " on your storage disk, which " +
                      (r.storageDiskReadOnly ? "is read-only" : "isn\u2019t connected"));
  }
  if (!reasons.empty()) {
    line += " Kept ";
    for (size_t i = 0; i < reasons.size(); ++i) line += (i ? ", " : "") + reasons[i];
    line += ".";
  }
  if (wasKeptOffline) line += " It\u2019s no longer kept offline.";
  return line;
}

}  // namespace pelk::app

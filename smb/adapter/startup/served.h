// Served: what the new-drive task knows of the drives this run serves. Start-up fills it with the
// drives open at start and hands it to the task, which alone touches it from then on.
//
// - claims: which drive keeps a bare share name across runs;
// - placeholder: the name of the share without a drive that the first drive to open takes over
//   (only when PELK_SMB_SHARE named it; never the default "pelkDrive"), with that share's drive
//   cell;
// - served ids: drives that have a share in this run or that the server refused (no drive is
//   tried twice after that);
// - taken: the clash keys of every name given in this run; keys: the share keys the server holds;
// - said: naming lines already printed;
// - shares: the share list the application mounts from.
//
// Thread-safety: none; one task owns it at a time.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "smb/adapter/service/claims.h"
#include "smb/adapter/service/clash_keys.h"
#include "smb/adapter/service/share_names.h"
#include "smb/adapter/startup/share_list.h"
#include "smb/adapter/startup/share_refusal.h"
#include "smb/server/runtime/set_once.h"

namespace pelk::smb::adapter {

// A drive without a share yet, and the name it is to be served under.
struct Unserved {
  std::string name;
  DriveRecord drive;
  bool operator==(const Unserved&) const = default;
};

struct Served {
  Claims claims;
  std::optional<std::string> placeholder;
  std::shared_ptr<SetOnce<std::string>> placeholder_cell;
  std::set<std::string> served_ids;
  TakenNames taken;
  ShareKeys keys;
  SaidLines said;
  ShareList shares;

  // The drive has its share (or was refused one) under this name.
  void record(const std::string& drive_id, const std::string& name);

  // The drives of the daemon's list that have no share yet, in ascending byte order of their ids,
  // each with its name; a waiting placeholder goes to the list's first drive first, and the claims
  // are pruned against the list (also an empty one).
  std::vector<Unserved> unserved(std::span<const DriveRecord> drives);
};

}  // namespace pelk::smb::adapter

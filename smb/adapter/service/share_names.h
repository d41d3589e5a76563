// Naming drives' shares: a drive is shared under its label; a name that clashes with one already
// given, or that another drive claims, gets "-" and the drive's id tail; a drive whose label is
// empty or cannot be a share name (share_name_rules.h) is named by its id tail. A suffixed name
// that is taken too gets "-2", "-3", … after the tail until it is free.
//
// Thread-safety: none; the caller owns the claims and the sets it passes.
#pragma once

#include <set>
#include <span>
#include <string>
#include <vector>

#include "smb/adapter/service/clash_keys.h"
#include "smb/adapter/service/claims.h"

namespace pelk::smb::adapter {

// Lines already printed: a line is printed only when it is not in the set, and is then added.
using SaidLines = std::set<std::string>;

// The share name of one drive. `taken` gains both clash keys of the name returned. `open_ids`
// are the ids of the drives open now, so a name claimed by one of them is reported as a clash
// between two open drives rather than as kept for a drive that is away.
std::string pick_name(const DriveRecord& drive, TakenNames& taken, SaidLines& said, const ClaimTable& claims,
                      const std::set<std::string>& open_ids = {});

// One share name per drive, in the order given: the claims are pruned against the drives first,
// then the drives are named in ascending byte order of their ids (so among clashing labels that
// hold no claim, the drive whose id sorts first keeps the bare label). Each line at most once.
std::vector<std::string> share_names(std::span<const DriveRecord> drives, Claims& claims);

}  // namespace pelk::smb::adapter

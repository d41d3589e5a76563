// The index connections a drive's saves keep, and the groups their last claims and their installs
// commit in, so that a save opens no connection of its own: the checks, the stage pass's claims
// (which carry the stamp of a new session), the install, the playing-time record and the release
// of the session all lease a kept connection.
//
// Thread-safety: save_index may be called from any thread; the first call makes the record (from
// the cache's index path, under the cache lock), later calls answer it. Connections and
// InstallGroup lock themselves.
#pragma once

#include <string>

#include "daemon/core/index/blocks/claim_group.h"
#include "daemon/core/index/blocks/install_group.h"
#include "daemon/core/index/connections.h"
#include "daemon/service/serve/fleet/drive.h"

namespace pelk::service {

struct SaveIndex {
  // As many idle connections as saves can install in one group: a crowd of savers that all hold a
  // lease at once gives them all back to be kept, with their prepared statements, instead of
  // closing all but a few and opening them again for the next saves.
  explicit SaveIndex(std::string index_path)
      : connections(std::move(index_path), index::kGroupMost), claims(connections), group(connections) {}
  index::Connections connections;
  index::ClaimGroup claims;
  index::InstallGroup group;
};

SaveIndex& save_index(Daemon& drive);

}  // namespace pelk::service

// The index connections a drive's saves keep, and the group their installs commit in, so that a
// save opens no connection of its own: the stamp of a new session, the stage pass's claims, the
// install, the playing-time record and the release of the session all lease a kept connection.
//
// Thread-safety: save_index may be called from any thread; the first call makes the record (from
// the cache's index path, under the cache lock), later calls answer it. Connections and
// InstallGroup lock themselves.
#pragma once

#include <string>

#include "daemon/core/index/blocks/install_group.h"
#include "daemon/core/index/connections.h"
#include "daemon/service/serve/fleet/drive.h"

namespace pelk::service {

struct SaveIndex {
  explicit SaveIndex(std::string index_path) : connections(std::move(index_path)), group(connections) {}
  index::Connections connections;
  index::InstallGroup group;
};

SaveIndex& save_index(Daemon& drive);

}  // namespace pelk::service

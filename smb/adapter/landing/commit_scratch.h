// One commit of a scratch copy's save to the drive (operation 14), as the CLOSE of a small save
// and every attempt of a landing send it, and what its answer does to the copy: a version clears
// the owed save and records it; a stale base the daemon kept as a conflict copy ends the save
// there; a stale base it could not keep, and every other failure, leave the save owed.
//
// Thread-safety: the caller holds the copy's commit lock for the whole call.
#pragma once

#include <cstdint>
#include <optional>

#include <asio/awaitable.hpp>

#include "smb/adapter/link/daemon.h"
#include "smb/adapter/link/landing.h"
#include "smb/adapter/scratch/scratch.h"
#include "smb/adapter/staging/stager.h"
#include "smb/protocol/smb_error.h"

namespace pelk::smb::adapter {

// What a commit or a landing attempt came to: the content version the save landed at, or none
// when nothing is left to land (nothing was owed, the daemon kept the save as a conflict copy, or
// the landing was stopped).
using LandAnswer = SmbResult<std::optional<uint64_t>>;

// Sends the copy's commit with the staging claim taken just before it. With a landing, the commit
// marks itself a background landing and its progress frames raise the staging record's commit
// progress. Asking again (the first answer was lost) clears flag bit 0, so a commit that did land
// then is refused as stale instead of landing twice. The copy's outcome-unknown flag is the
// call's reached flag. The limit is the link's default limit plus 2 s per whole GiB of the copy.
// Stale not kept answers Sharing; every failure is said in a line (asking again, the caller says
// it).
asio::awaitable<LandAnswer> commit_scratch(Daemon& link, Scratch& scratch, StagingClaim claim, const Landing* landing,
                                           bool asking_again);

}  // namespace pelk::smb::adapter

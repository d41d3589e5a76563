// One attempt of a landing: under the copy's commit lock, it waits for the earlier landing of the
// same file (and commits against the version that one made, rewriting the intent to name it, so
// that a run that ends meanwhile resumes the save against it too; only then does it let go of the
// earlier save's copy, Landing::hold_earlier), lets the pre-staging task finish, claims the
// staging session and commits. A save whose last answer was lost is never
// committed again here before the landing has recorded it as unsettled (the attempt fails at once).
//
// Thread-safety: takes the copy's commit lock itself; the copy belongs to the landing task.
#pragma once

#include <asio/awaitable.hpp>

#include "smb/adapter/landing/commit_scratch.h"
#include "smb/adapter/link/daemon.h"
#include "smb/adapter/link/landing.h"
#include "smb/adapter/scratch/scratch.h"

namespace pelk::smb::adapter {

asio::awaitable<LandAnswer> land(Daemon& link, Scratch& scratch, const Landing& landing, bool asking_again);

}  // namespace pelk::smb::adapter

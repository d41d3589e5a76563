// The scratch root: the parent of every share's scratch folder, which holds copies of a person's
// files while they are written. Bench mode's default root ("pelkos-smb-<pid>" in the temporary
// folder) has a name anyone on the machine can compute before we run, so another account could
// make it first, or put a link there, and read or swap what we write. That root is made with mkdir
// 0700 and, when it exists already, used only when it is a real folder (not a link) owned by us
// that gives its group and others no access. Agent mode's "stage" in the private support folder
// is made 0700 with its missing parents, and narrowed to 0700 when something made it wider. A root
// named by PELK_SMB_SCRATCH is made 0700 when missing and otherwise taken as it is (the person
// chose it, and others may use it too).
//
// Thread-safety: no shared state; start-up calls it on its one thread.
#pragma once

#include <optional>
#include <string>

#include "platform/result.h"
#include "smb/adapter/startup/settings.h"

namespace pelk::smb::adapter {

// Why the folder is not ours alone (a clause for a sentence), or none when it is: not a folder, a
// link, owned by another user, or open to its group or others. The folder itself is examined, never
// what a link points to.
std::optional<std::string> private_folder_problem(const std::string& path);

// The scratch root's canonical path once it exists. Errors name the path and why: it could not be
// made or resolved, or (predictable root) "the scratch root {} is not ours alone ({}); nothing was
// written there".
Result<std::string, std::string> prepare_scratch_root(const ScratchChoice& choice);

}  // namespace pelk::smb::adapter

// Putting a checked build where the installed copy stands. The build is checked once more right
// before, then the two folders trade places in one step (renameat2 with RENAME_EXCHANGE), so a
// crash leaves either the old copy or the new one in place, never half of each; the old copy is
// kept beside as "pelkDrive.previous". A copy the person owns (~/.local/opt/pelkDrive) is
// exchanged by the program itself; the administrator's copy (/opt/pelkDrive) by the root helper
// `pelk-update-swap`, which pkexec runs with the two paths as its arguments: it copies the
// person's staged build into a root-owned folder beside the installed one (folders and regular
// files only, never following a link, set-id and others' write bits dropped) and checks that
// copy, which the person can no longer change, before the exchange.
// Thread-safety: plain functions over the file system; they block, so run them off the GUI thread.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/result.h"

namespace pelk::app::updates {

inline constexpr const char* kPreviousCopyName = "pelkDrive.previous";
inline constexpr const char* kStagedCopyName = ".pelkDrive.staged";
inline constexpr const char* kSwapHelperName = "pelk-update-swap";

// Exchanges two folders of one file system in one step; the sentence of the failure otherwise.
Result<void, std::string> exchangeFolders(const std::string& a, const std::string& b);

// `staged` (beside `installed`, on its file system) checked under the key and found newer than
// the installed copy, exchanged with it; the old copy then moves to "pelkDrive.previous" beside
// (an older one there is removed first). Nothing changes unless the checks pass.
Result<void, std::string> exchangeCopies(const std::string& staged, const std::string& installed,
                                         std::string_view keyBase64);

// The folder at the absolute `path`, opened from "/" one component at a time through the folder
// above, never following a symbolic link: the descriptor names the very folder the path named as
// it was walked, and whatever the path is made to name afterwards changes nothing read through it.
// With `owner`, the folder opened must be that account's (judged by the descriptor). The sentence
// of the failure otherwise.
Result<platform::Fd, std::string> openStagedBuild(const std::string& path, std::optional<uid_t> owner = std::nullopt);

// As root: the staged build (the person's, anywhere; open at `stagedFolder`, named `staged` in
// sentences) copied into "<installed's folder>/.pelkDrive.staged" (a leftover there removed
// first), then exchangeCopies of that copy; the root-owned copy is removed again when anything
// fails before the exchange.
Result<void, std::string> exchangeSystemCopy(int stagedFolder, const std::string& staged, const std::string& installed,
                                             std::string_view keyBase64);
// The same, the staged build opened with openStagedBuild.
Result<void, std::string> exchangeSystemCopy(const std::string& staged, const std::string& installed,
                                             std::string_view keyBase64);

// What pkexec runs: "<installed>/bin/pelk-update-swap", the staged build, the installed copy.
std::vector<std::string> systemSwapArguments(const std::string& staged, const std::string& installed);

// Runs the argument list as an administrator (straight through as root, else through pkexec,
// which asks for the password) and waits at most `seconds`: a password prompt left open is ended
// then, so no exchange can come after the caller has given up and put the drives back. When the
// helper already runs as root and cannot be ended, its end is waited for and its outcome told.
// Answers the sentence of a refusal, a failure or no answer in time.
Result<void, std::string> runAsAdministratorWithin(const std::vector<std::string>& argv, double seconds);

}  // namespace pelk::app::updates

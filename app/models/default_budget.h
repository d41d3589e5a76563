// Writing the automatic cache budget into the daemon's `config` (its environment lines in the
// application-group container) each time the agents are registered. The file also holds the
// daemon's other settings, among them the object store's credentials and the session token, so
// only a missing file counts as empty: one that cannot be read is left as it was. The file is
// replaced whole through a private (0600) temporary, flushed, renamed into place and its folder
// flushed.
//
// Thread-safety: any thread; two writers of one file at once may each win the rename.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelk::app::models {

// The free and total bytes of the volume holding `folder` (statvfs), or none.
std::optional<std::pair<uint64_t, uint64_t>> volumeRoom(const std::string& folder);

using BudgetLog = std::function<void(const std::string& line)>;

// The one way `config` is rewritten: read it (only a missing file is empty; one that cannot be read
// or is not UTF-8 stays as it was), let `edit` make its new lines from the old (none: leave it),
// and replace it whole. Answers why it was not written, or none (also when `edit` left it).
using ConfigEdit = std::function<std::optional<std::vector<std::string>>(const std::vector<std::string>& lines)>;
std::optional<std::string> rewriteConfig(const std::string& configPath, const ConfigEdit& edit);

// Rewrites `configPath` with the automatic budget when that is allowed; every failure is one line
// of `log`, and the file stays as it was.
void writeDefaultBudget(const std::string& configPath, const BudgetLog& log);

// The same with the room given (none: the free space could not be read), for tests of disks this
// machine does not have.
void writeDefaultBudget(const std::string& configPath, const std::optional<std::pair<uint64_t, uint64_t>>& room,
                        const BudgetLog& log);

// The file's lines split at every line feed, and joined back with a final one.
std::vector<std::string> configLines(const std::string& text);
std::string configText(const std::vector<std::string>& lines);

}  // namespace pelk::app::models

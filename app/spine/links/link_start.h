// What the program does with links at start, before its GUI: the pelkdrive:// links of its
// command line go to this copy's running instance (the process then exits 0), or this process
// becomes that instance and keeps its own links to route first. Without a runtime folder it runs
// alone and says so in the log. A link longer than an instance takes (kLinkMaxBytes) is refused
// with a line and left out; the start goes on with the others (none left: a reopen).
// Thread-safety: call once, from main, before other threads start.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/links/link_instance.h"

namespace pelk::spine {

struct LinkStart {
  // Set when the process is done: 0 once the links were delivered, 1 when they could not be.
  std::optional<int> exit_code;
  // This copy's listener when the process is the instance (not yet started).
  std::unique_ptr<LinkListener> listener;
  // The links of the command line that an instance takes, for the instance to route before any it
  // hears.
  std::vector<std::string> own_links;
  // This copy's folder, with links resolved.
  std::string copy_folder;
};

// The arguments that are pelkdrive:// links (the scheme compared without regard to case).
std::vector<std::string> linksOfArguments(int argc, char** argv);

LinkStart startLinks(const std::vector<std::string>& links);

}  // namespace pelk::spine

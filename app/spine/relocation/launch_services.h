// What the desktop offers for pelkdrive:// links and in its application menus: registering a copy
// writes the person's desktop entry "pelkdrive.desktop" (the build's entry, naming this copy's
// program) in ${XDG_DATA_HOME:-~/.local/share}/applications and makes it the default handler of
// x-scheme-handler/pelkdrive with xdg-mime; forgetting a copy removes the person's desktop entries
// whose Exec program lies in that copy. Log lines keep the words the relocation flow has always
// written about the system's launch services.
// Thread-safety: any thread; one registration at a time per applications folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/process_run.h"
#include "platform/result.h"

namespace pelk::spine::AppMove {

inline constexpr const char* kDesktopEntryName = "pelkdrive.desktop";
inline constexpr const char* kLinkScheme = "x-scheme-handler/pelkdrive";

using RunProcess =
    std::function<desktop::ProcessOutcome(const std::string& path, const std::vector<std::string>& arguments)>;
using ReadProcess =
    std::function<desktop::ProcessOutput(const std::string& path, const std::vector<std::string>& arguments)>;

struct LaunchServices {
  // The person's applications folder: ${XDG_DATA_HOME:-$HOME/.local/share}/applications.
  std::string applications;
  // Runs xdg-mime and gio (desktop::runProcess in the program).
  RunProcess run;
  // Asks xdg-mime, reading its answer (desktop::runProcessReadingBoth in the program); none: the
  // links' handler counts as unknown.
  ReadProcess read;
  static LaunchServices live();
};

// The build's desktop entry with Exec naming `program`, quoted as desktop entries quote.
std::string desktopEntryFor(const std::string& program);
// The program an entry's Exec line starts, unquoted; none without one.
std::optional<std::string> execProgramOf(const std::string& entry);

// Writes the entry for the copy and makes it the links' default; on a failure writes "LaunchServices
// did not register %{public}s (%{public}d)" and goes on.
void registerCopy(const LaunchServices& services, const std::string& copy);
// True when the person's entry is this build's entry for the copy's program and xdg-mime answers
// it as the handler of pelkdrive:// links.
bool registeredAsHandler(const LaunchServices& services, const std::string& copy);
// An installed copy's start: registers the copy unless it is registered already, so its menu
// entry and the browser's links reach it from its first start on (an install only puts the entry
// inside the copy, where the desktop does not look).
void registerUnlessRegistered(const LaunchServices& services, const std::string& copy);
// Removes the person's entries whose program lies in the copy: "LaunchServices no longer offers
// %{public}s", or at the error level "LaunchServices still knows %{public}s (lsregister -u
// %{public}d: %{public}s)" with the errno and the failure.
void forgetWithLaunchServices(const LaunchServices& services, const std::string& copy);
// Registers the installed copy, then forgets old A and old B, each once, only when it is not the
// installed copy and still exists.
void registerWithLaunchServices(const LaunchServices& services, const std::string& installed, const std::string& oldA,
                                const std::string& oldB);
// Forgets the copy and moves it to the desktop's Trash with "gio trash"; the failure's text
// otherwise.
Result<void, std::string> forgetAndTrash(const LaunchServices& services, const std::string& copy);

}  // namespace pelk::spine::AppMove

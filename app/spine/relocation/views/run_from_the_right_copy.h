// The one step the program's start takes before anything else is registered: a copy that runs
// from an Applications folder carries on; any other copy runs the move offer with the desktop's
// live services (its alerts as modal windows of their own), and the process then ends.
// Thread-safety: GUI thread, once, after the QApplication and the link router exist and before
// any agent, model or task is started.
#pragma once

#include <optional>
#include <string>

#include "app/spine/links/link_router.h"
#include "app/spine/relocation/move_offer.h"

namespace pelk::spine {

// None when `copyFolder` lies in an Applications folder of `home`: start as usual. Otherwise the
// offer's end (quit, or relaunched from the installed copy); either way the caller ends the
// process with status 0 without starting anything more (the links handed to the installed copy
// have been started by then). `systemCopy` is "/opt/pelkDrive" but in
// tests, which keep the machine's /opt out of it.
std::optional<AppMove::MoveOfferEnd> runFromTheRightCopy(LinkRouter& router, const std::string& copyFolder,
                                                         const std::string& home,
                                                         const std::string& systemCopy = kSystemApplications);

// The live services the offer runs with: the alert windows, the file system, pkexec, xdg-mime,
// gio, the file manager and the relaunch shell.
AppMove::MoveOfferCalls liveMoveOfferCalls(LinkRouter& router, const std::string& home,
                                           const std::string& systemCopy = kSystemApplications);

}  // namespace pelk::spine

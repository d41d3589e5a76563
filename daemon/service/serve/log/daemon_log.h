// The daemon's log line: "pelkos-daemon: " and a message, on standard error and, after the whole
// seconds since 1970 and a space, in daemon.log. When standard error is daemon.log itself (the
// launch service started the daemon with standard error on the null device), only the stamped line
// is written, so the file holds every line once. daemon.log is kept open from one line to the next
// (so lines said while the process is out of descriptors are kept too) and opened again once its
// path names another file or none (it was rotated).
//
// Thread-safety: configure() runs before any other thread exists (start-up, or a test's set-up);
// after that every call may come from any thread, and each line is one write.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "daemon/core/sealing/private/private.h"

namespace pelk::service {

inline constexpr std::string_view kLogPrefix = "pelkos-daemon: ";

struct LogSetup {
  std::string support_dir;  // created with its parents when the log is opened
  std::string log_path;     // daemon.log
  bool stderr_is_log = false;
  std::function<int64_t()> wall_seconds;  // the stamp; the system clock when empty
};

// Sets where lines go. Before any other thread runs.
void configure_log(LogSetup setup);
const LogSetup& log_setup();

// Logs one line; a message already beginning with the prefix is written as it stands. Control
// characters in the message are written escaped (platform::escape_controls).
void say(std::string_view message);
// Logs "pelkos-daemon: {label}: {message}", a line about one drive.
void say_about(std::string_view label, std::string_view message);

// Logs the message (which carries its own prefix) unless it equals the text in slot; the slot then
// holds it, so a report that flips between two states logs each flip and nothing else.
void once(std::string& slot, std::string message);

// Opens daemon.log for appending, creating the support folder and the file (0600) and narrowing a
// wider file first. Nothing when it cannot be opened.
std::optional<private_files::AppendLog> open_log(const LogSetup& setup);

}  // namespace pelk::service

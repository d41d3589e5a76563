// DaemonIdentity: whether the engine answering the socket runs from this copy of the application,
// judged from the engine path the daemon reports.
//
// Thread-safety: pure functions; judge and presence ask the file system once per call.
#pragma once

#include <string>
#include <string_view>

namespace pelk::app::DaemonIdentity {

enum class Engine : uint8_t { ours, unknown, moved, anotherCopy };
enum class Presence : uint8_t { exists, missing, unknown };

// The address of the system's Storage settings page.
inline constexpr std::string_view storageSettingsURL = "x-apple.systempreferences:com.apple.settings.Storage";

Presence presence(const std::string& path);
Engine judge(std::string_view enginePath, std::string_view bundlePath);
Engine rejudge(std::string_view enginePath, std::string_view bundlePath, Engine earlier);

// A leading tilde expanded, "." and ".." components and redundant separators removed.
std::string standardized(std::string_view path);

}  // namespace pelk::app::DaemonIdentity

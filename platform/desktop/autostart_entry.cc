/*
 * Finds, checks and writes the desktop entry that starts the application at login. No state is
 * kept between calls: the file itself is the record, which autostartRegistered reads afresh each
 * time. Failures to write come back as text instead of exceptions.
 */
#include "platform/desktop/autostart_entry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <unistd.h>

namespace pelk::desktop {
namespace {

// Exec's arguments are quoted when they hold anything the desktop would split or expand.
std::string execQuoted(const std::string& program) {
  // A program path with none of these characters is written bare; one with a space, as in
  // "/opt/pelk drive/pelkDrive", gets the quotes.
  if (program.find_first_of(" \t\"'\\$`%") == std::string::npos) return program;
  std::string out = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    // Exec reads "%" as the start of a field code, and "%%" stands for a plain percent sign.
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string autostartEntryPath(const char* xdgConfigHome, const char* home) {
  std::string base;
  // The null test must come first; an empty string has its terminator at index 0 and so falls
  // through to the home folder.
  if (xdgConfigHome && xdgConfigHome[0] == '/') base = xdgConfigHome;
  else base = std::string(home ? home : "") + "/.config";
  return base + "/autostart/pelkdrive.desktop";
}

std::string autostartEntryPath() { return autostartEntryPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")); }

bool autostartRegistered(const std::string& path) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    // Compares the whole line and stops at the first match, wherever in the file it stands.
    if (line == "Hidden=true") return false;
  }
  return true;
}

std::optional<std::string> writeAutostartEntry(const std::string& path, const std::string& program) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target(path);
  fs::create_directories(target.parent_path(), ec);
  if (ec) return ec.message();
  // Lies in the target's own folder, so the rename stays within one file system and swaps the
  // entry in one step.
  const std::string temp = path + ".writing";
  {
    // The inner block ends the stream's life, and so closes the file, before the rename.
    std::ofstream out(temp, std::ios::trunc);
    if (!out) return std::string(std::strerror(errno));
    out << "[Desktop Entry]\nType=Application\nName=pelkDrive\nExec=" << execQuoted(program)
        << "\nX-GNOME-Autostart-enabled=true\n";
    // Pushes the buffered text out now, so that a full disk shows in the stream's state while the
    // old entry is still untouched.
    out.flush();
    if (!out) {
      fs::remove(temp, ec);
      return std::string("the entry could not be written");
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    // Taken before the removal, which may overwrite errno.
    const std::string why = std::strerror(errno);
    fs::remove(temp, ec);
    return why;
  }
  return std::nullopt;
}

}  // namespace pelk::desktop

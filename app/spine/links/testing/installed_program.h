// A built program laid out as a copy installed in a home's own Applications folder
// (HOME/.local/opt/pelkDrive/bin/pelkDrive), for tests that start the program and need it to run
// as it does for a person: a copy anywhere else, the build tree included, only offers to move
// itself into place and ends. The program is copied, not linked: a copy's place is read from the
// path the kernel resolved for it, and a hard link cannot cross from the build tree to a test's
// temporary volume.
// Thread-safety: touches only the given folders; any thread.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace pelk::spine::testing {

// The installed program's path, or empty when it could not be laid out. Lays it out once: a
// later call for the same home answers the same path.
inline std::string installedProgram(const std::string& home, const std::string& built) {
  const std::filesystem::path bin = std::filesystem::path(home) / ".local/opt/pelkDrive/bin";
  const std::filesystem::path program = bin / "pelkDrive";
  std::error_code ec;
  if (std::filesystem::exists(program, ec)) return program.string();
  std::filesystem::create_directories(bin, ec);
  if (ec) return {};
  std::filesystem::copy_file(built, program, ec);
  if (ec) return {};
  std::filesystem::permissions(program, std::filesystem::perms::owner_all, ec);
  return ec ? std::string() : program.string();
}

}  // namespace pelk::spine::testing

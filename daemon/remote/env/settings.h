// The daemon's settings: the launch environment, then the `config` file of the group container,
// then a drive's own ".env". Earlier sources win: a name already present is never replaced, and
// within one file the first line naming a variable wins.
//
// Settings live in a map of their own, never in the process environment: setenv while threads run
// is unsafe, and a drive's ".env" must reach that drive only. The daemon keeps one Settings for the
// whole process (launch environment and `config`) and, per drive, a copy extended with that
// drive's ".env" (`for_drive`).
//
// Thread-safety: a Settings value is built on one thread and then only read; concurrent const
// calls are safe, a load must not run while another thread reads the same value.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daemon/core/sealing/private/private.h"

namespace pelk::env {

// KEY=VALUE lines in order of first appearance, no name twice.
std::vector<std::pair<std::string, std::string>> parse_dotenv(std::string_view text);

// What loading a private settings file found.
struct Loaded {
  std::optional<private_files::Widened> widened;  // the file was open to other accounts
  std::optional<std::string> refused;             // why the file was not read at all
};

class Settings {
 public:
  Settings() = default;

  // The process environment as it was at start (read once; call before threads start).
  static Settings from_environment();
  static Settings from_pairs(std::vector<std::pair<std::string, std::string>> pairs);

  std::optional<std::string> get(std::string_view name) const;
  bool has(std::string_view name) const { return get(name).has_value(); }

  // Reads the file and adds every pair whose name is not held yet. A missing, unreadable or
  // non-UTF-8 file adds nothing and says nothing. Pairs the environment could not hold (an empty
  // name, a NUL byte) are skipped.
  void load_dotenv(const std::string& path);

  // The same for a file holding credentials: opened without following links, refused when another
  // account owns it, narrowed to 0600 through the same descriptor before it is read. The caller
  // logs `widened` (private_files::widened_line) and `refused`.
  Loaded load_private(const std::string& path);

  // A copy of these settings extended with a drive's ".env" (in the drive's root folder).
  std::pair<Settings, Loaded> for_drive(const std::string& drive_root) const;

 private:
  void add_text(std::string_view text);
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace pelk::env

// Test doubles for the settings snapshot: defaults filled from a table of keys and values (in a
// file of a temporary folder, read back through the real reader), and inputs that describe one
// signed-in member with nothing measured, mounted or moving yet.
//
// Thread-safety: one test at a time.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "app/services/settings/snapshot/snapshot_inputs.h"
#include "platform/desktop/defaults.h"
#include "testing/temp_dir.h"

namespace pelk::app::views::testing {

class TableDefaults {
 public:
  using Row = std::pair<std::string, desktop::DefaultValue>;
  explicit TableDefaults(std::initializer_list<Row> rows = {});

  const desktop::Defaults& operator*() const { return *defaults_; }
  desktop::Defaults& writable() { return *defaults_; }

 private:
  pelk::testing::TempDir dir_{"settings-snapshot"};
  std::unique_ptr<desktop::Defaults> defaults_;
};

// Signed in as "Ann Lee" <ann@example.com>, a member of "Atelier"; online; no room, per-drive
// figures, mounts, transfers or devices; home "/home/ann".
SnapshotInputs memberInputs();

// A drive of the drive list, mounted at `path` when one is given.
SnapshotInputs::Mount mountOf(std::string id, std::string name, std::optional<std::string> path = std::nullopt);

// A transfer row of `drive` owing `owed` bytes.
models::Transfer transferOf(std::string drive, uint64_t owed, std::string path = "/a.txt");

}  // namespace pelk::app::views::testing

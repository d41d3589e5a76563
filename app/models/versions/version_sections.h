// The day sections of a list of versions: "Today", "Yesterday", a weekday and date within now's
// year ("Sunday, Mar 3"), else the date with its year ("Dec 30, 2023"). Sections follow the order
// given, one per run of a heading, so a list whose days alternate gives one section per run.
//
// Thread-safety: pure functions, callable from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/spine/daemon/file_records.h"

namespace pelk::app::views {

struct VersionSection {
  std::string heading;
  std::vector<FileVersion> versions;
  bool operator==(const VersionSection&) const = default;
};

// The heading of a version written at `written_ms` in a list seen at `now_ms`.
std::string versionHeading(int64_t written_ms, int64_t now_ms);

// The heading of each version in order, worded as versionSections words them.
std::vector<std::string> versionHeadings(const std::vector<FileVersion>& versions, int64_t now_ms);

std::vector<VersionSection> versionSections(const std::vector<FileVersion>& versions, int64_t now_ms);

}  // namespace pelk::app::views

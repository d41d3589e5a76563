/*
 * Derives the sheet's file name, current and earlier versions and summary line from the model's
 * plain fields on each call, storing nothing.
 */
#include "app/models/versions/versions_model.h"

#include "app/models/versions/version_texts.h"

namespace pelk::app::views {

std::string VersionsSubject::name() const {
  // For "Films/clip.mov" the last slash is at 5, so the name starts at 6.
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<FileVersion> VersionsModel::current() const {
  for (const FileVersion& v : versions) {
    if (v.flags & 0x01) return v;
  }
  return std::nullopt;
}

std::vector<FileVersion> VersionsModel::earlier() const {
  std::vector<FileVersion> out;
  for (const FileVersion& v : versions) {
    if ((v.flags & 0x01) == 0) out.push_back(v);
  }
  return out;
}

std::string VersionsModel::summaryLine() const {
  // Until a list is loaded, count and window say nothing reliable, so neither is shown.
  if (phase.kind != VersionsPhase::loaded) return subject.drive;
  const size_t n = versions.size();
  const std::string count = n == 1 ? "1 version" : groupedCount(n) + (more ? "+" : "") + " versions";
  return subject.drive + " \u00b7 " + count + ", kept " + daysText(retentionDays(window));
}

}  // namespace pelk::app::views

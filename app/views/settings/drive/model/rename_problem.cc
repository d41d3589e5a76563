/*
 * Checks a typed drive name in a fixed order, and the first check that fails decides the sentence:
 * empty, then a forbidden character, then a clash with a taken name.
 */
#include "app/views/settings/drive/model/rename_problem.h"

#include <QString>

#include "app/views/settings/drive/model/drive_name_text.h"

namespace pelk::app::views {

std::optional<std::string> renameProblem(std::string_view name, const std::vector<std::string>& taken,
                                         std::string_view orgName) {
  const std::string trimmed = trimLineSpace(name);
  if (trimmed.empty()) return "Give the drive a name";
  if (trimmed.find_first_of("/:") != std::string::npos) {
    std::string suggestion = trimmed;
    // Replacing single bytes is enough, as UTF-8 never uses these two inside a longer character.
    for (char& c : suggestion)
      if (c == '/' || c == ':') c = '-';
    return "Names can\u2019t contain / or :. Try " + suggestion + ".";
  }
  // Entries of `taken` are not trimmed before the comparison.
  const QString mine = QString::fromStdString(trimmed);
  for (const std::string& other : taken)
    if (QString::compare(mine, QString::fromStdString(other), Qt::CaseInsensitive) == 0)
      return "A drive in " + std::string(orgName) + " is already named " + trimmed;
  return std::nullopt;
}

}  // namespace pelk::app::views

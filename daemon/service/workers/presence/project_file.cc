/*
 * Decides from an item's name alone whether it is a project file, by looking up the text after its
 * last dot in a fixed table.
 */
#include "daemon/service/workers/presence/project_file.h"

#include <array>

namespace pelk::service::presence {
namespace {

constexpr std::array<std::string_view, 5> kExtensions = {"aep", "avp", "ptx", "drp", "prproj"};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Folds just the name's side, so entries in kExtensions must be lower case to match: "PTX"
    // finds "ptx".
    if (lower(a[i]) != b[i]) return false;
  }
  return true;
}

}  // namespace

bool is_project_file(std::string_view name, bool folder) {
  if (folder) return false;
  // "cut.aep.bak" yields "bak" and fails, while ".aep" yields "aep" and passes.
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = name.substr(dot + 1);
  for (std::string_view known : kExtensions) {
    if (same_ascii(extension, known)) return true;
  }
  return false;
}

}  // namespace pelk::service::presence

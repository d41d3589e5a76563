/*
 * Looks at the two places where an installed copy can stand and reports the build and version each
 * manifest names. bundleBuild and installedCopies both read through manifestAt and turn the build
 * text into a number with buildNumberOf. An unreadable manifest does not hide a copy: it is still
 * listed, with build 0 and version "?".
 */
#include "app/spine/relocation/installed_copies.h"

#include <sys/stat.h>

#include <charconv>

#include "app/spine/relocation/copy_manifest.h"
#include "platform/files.h"

namespace pelk::spine::AppMove {
namespace {

std::optional<BundleManifest> manifestAt(const std::string& copy) {
  auto text = platform::read_file(platform::join(copy, kManifestName));
  if (!text.ok()) return std::nullopt;
  return BundleManifest::read(*text);
}

}  // namespace

int64_t buildNumberOf(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    // std::from_chars takes a "-" but no "+", so the sign comes off here and only a minus is put
    // back: "+42" is read as "42", and a lone "-" leaves nothing and gives 0.
    digits.remove_prefix(1);
  }
  if (digits.empty()) return 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
  }
  // Read with the sign so that the lowest value, whose magnitude has no positive form, still fits.
  const std::string signedText = (negative ? "-" : "") + std::string(digits);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
  if (error != std::errc() || end != signedText.data() + signedText.size()) return 0;
  return value;
}

int64_t bundleBuild(const std::string& copy) {
  auto manifest = manifestAt(copy);
  return manifest ? buildNumberOf(manifest->build) : 0;
}

std::vector<InstalledCopy> installedCopies(const std::string& home, const std::string& systemCopy) {
  std::vector<InstalledCopy> copies;
  for (const std::string& path : {systemCopy, standardizedPath(standardizedPath(home) + "/" + kHomeApplications)}) {
    struct stat st {};
    // stat follows links, so a link to a folder counts as a copy, while a plain file or an empty
    // place is skipped.
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    auto manifest = manifestAt(path);
    InstalledCopy copy{path, manifest ? buildNumberOf(manifest->build) : 0, "?"};
    if (manifest && !manifest->version.empty()) copy.version = manifest->version;
    copies.push_back(std::move(copy));
  }
  return copies;
}

}  // namespace pelk::spine::AppMove

/*
 * Reads and writes a drive's display name as a small file in the drive root, with name_ok as the
 * one test of a usable name in both directions. Reading falls back to the caller's current name,
 * and writing checks the name before touching the file.
 */
#include "daemon/core/sealing/drive/label.h"

#include "daemon/core/durability/durable/durable.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/unicode.h"

namespace pelk::drive {
namespace {

const std::string kRule = "1 to " + std::to_string(kNameMaxBytes) + " bytes, no / : or leading dot";

}  // namespace

bool name_ok(std::string_view name) {
  // The limit counts bytes, so ten two-byte letters fill it. The explicit length 3 puts the zero
  // byte in the search set, where a plain literal would end before it.
  return !name.empty() && name.size() <= kNameMaxBytes && name.front() != '.' &&
         name.find_first_of(std::string_view("/:\0", 3)) == std::string_view::npos && platform::is_valid_utf8(name);
}

Label label(const std::string& drive_root, std::string_view current) {
  auto text = platform::read_file(platform::join(drive_root, kLabelFile));
  std::string problem;
  if (!text.ok()) {
    // A missing file just means no label was set, so there is no warning.
    if (text.error().is_not_found()) return Label{std::string(current), std::nullopt};
    problem = text.error().text;
  } else if (!platform::is_valid_utf8(*text)) {
    problem = "the file is not UTF-8 text";
  }
  if (!problem.empty()) {
    return Label{std::string(current), "could not read label: " + problem + "; still called " + std::string(current)};
  }
  // The name is judged after trimming, so a trailing line end does not spoil it.
  std::string_view trimmed = platform::trim_white_space(*text);
  if (name_ok(trimmed)) return Label{std::string(trimmed), std::nullopt};
  return Label{std::string(current), "label " + platform::quoted(trimmed) + " is not a usable drive name (" + kRule +
                                         "); still called " + std::string(current)};
}

Result<void, std::string> set_label(const std::string& drive_root, std::string_view name) {
  if (!name_ok(name)) return Err(platform::quoted(name) + " is not a usable drive name: " + kRule);
  // A durable replacement: a reader sees the old name or the new one, and so does the next boot.
  const std::string path = platform::join(drive_root, kLabelFile);
  auto written = durable::write(path, name);
  if (!written.ok()) return Err(path + ": " + written.error().text);
  return {};
}

}  // namespace pelk::drive

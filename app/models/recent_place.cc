/*
 * Keeps a short list of places by reading the whole file, changing the list in memory and writing
 * it all back. remember chains load, putFirst and the replacement, so the limit and the
 * one-entry-per-path rule are applied at each write, not when reading. insideMounts works on a
 * list already loaded and leaves the file as it is.
 */
#include "app/models/recent_place.h"

#include <sys/stat.h>

#include <QString>

#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "app/models/reveal_in_finder.h"
#include "platform/files.h"

namespace pelk::app::views {
namespace {

using Json = nlohmann::json;
// Written in the order path, isFolder, at.
using OrderedJson = nlohmann::ordered_json;

// Checks each field's type before get, which would throw on a mismatch. Unknown keys are ignored,
// and a whole number is accepted for the time.
std::optional<RecentPlace> entryOf(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  const auto path = j.find("path");
  const auto folder = j.find("isFolder");
  const auto at = j.find("at");
  if (path == j.end() || !path->is_string()) return std::nullopt;
  if (folder == j.end() || !folder->is_boolean()) return std::nullopt;
  if (at == j.end() || !at->is_number()) return std::nullopt;
  return RecentPlace{path->get<std::string>(), folder->get<bool>(), at->get<double>()};
}

}  // namespace

bool RecentPlace::samePath(const std::string& a, const std::string& b) {
  // Equal bytes skip the two Unicode conversions.
  if (a == b) return true;
  return QString::fromStdString(a).normalized(QString::NormalizationForm_C) ==
         QString::fromStdString(b).normalized(QString::NormalizationForm_C);
}

std::vector<RecentPlace> RecentPlace::load(const std::optional<std::string>& file) {
  if (!file) return {};
  std::ifstream in(*file, std::ios::binary);
  if (!in) return {};
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With exceptions turned off, bad text comes back as a discarded value, tested on the next line.
  const Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_array()) return {};
  std::vector<RecentPlace> out;
  for (const Json& e : j) {
    auto place = entryOf(e);
    // One entry that does not read spoils the whole list: there is no partial recovery.
    if (!place) return {};
    out.push_back(std::move(*place));
  }
  return out;
}

std::vector<RecentPlace> RecentPlace::putFirst(const std::vector<RecentPlace>& list, const RecentPlace& place) {
  std::vector<RecentPlace> out{place};
  for (const RecentPlace& p : list) {
    // The new place counts towards the limit. With 24 others in the list, 23 of them stay and the
    // last is dropped; if the place was already among 24, the other 23 all fit.
    if (out.size() == kKept) break;
    if (!samePath(p.path, place.path)) out.push_back(p);
  }
  return out;
}

std::optional<std::string> RecentPlace::remember(const std::string& path, bool isFolder,
                                                 const std::optional<std::string>& file, double at) {
  if (!file) return std::string(kNoContainer);
  // JSON has no number for these; written, they would spoil the whole list for every reader.
  if (!std::isfinite(at)) return std::string("the time to record is not a number");
  // A list that does not read loads as empty, so the file then starts again with this one entry.
  const std::vector<RecentPlace> list = putFirst(load(file), RecentPlace{path, isFolder, at});
  OrderedJson out = OrderedJson::array();
  for (const RecentPlace& p : list) {
    out.push_back(OrderedJson{{"path", p.path}, {"isFolder", p.isFolder}, {"at", p.at}});
  }
  std::string bytes;
  try {
    // A path that is not UTF-8 cannot be written as JSON text.
    bytes = out.dump();
  } catch (const Json::exception& e) {
    return std::string(e.what());
  }
  auto written = platform::replace_file(*file, bytes, 0600);
  // The file's error text is passed on as the reason.
  if (!written.ok()) return written.error().text;
  return std::nullopt;
}

std::vector<RecentPlace> RecentPlace::insideMounts(const std::vector<RecentPlace>& places,
                                                   const std::vector<std::string>& roots) {
  const auto rootParts = RevealInFinder::rootComponents(roots);
  std::vector<RecentPlace> out;
  for (const RecentPlace& p : places) {
    // Resolution comes before stat, so a path outside the roots is passed over without a look at
    // the disk here.
    if (!RevealInFinder::resolve(p.path, rootParts, false)) continue;
    struct stat st {};
    if (::stat(p.path.c_str(), &st) != 0) continue;
    out.push_back(p);
  }
  return out;
}

}  // namespace pelk::app::views

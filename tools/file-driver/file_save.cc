#include "tools/file-driver/file_save.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "tools/campaign/landing_end.h"
#include "tools/campaign/save_bytes.h"

namespace pelk::file_campaign {
namespace {

using namespace smb::adapter;

// What a client writes at once.
constexpr uint64_t kPiece = 1 << 20;
// How long the handle's end may take to hand a save over (make it safe, register its landing).
constexpr auto kHandOverWithin = std::chrono::seconds(60);

std::shared_ptr<Landing> landing_of(Daemon& link, uint64_t file, const std::string& path) {
  auto registry = link.landings().lock();
  auto it = registry->find(file);
  if (it == registry->end()) return nullptr;
  for (const std::shared_ptr<Landing>& landing : it->second) {
    if (landing->scratch_path() == path) return landing;
  }
  return nullptr;
}

bool stands(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The handle's end may hand a save to a landing after its CLOSE was answered: a long save, one
// whose commit got no answer (made safe before its CLOSE answered success, or not, and answered an
// error), or park it; the landing, when one takes it, is followed to its end.
void follow_hand_over(FileHarness& harness, uint64_t file, const std::string& path, const std::string& key,
                      campaign::DriverLines& lines) {
  const auto until = std::chrono::steady_clock::now() + kHandOverWithin;
  while (std::chrono::steady_clock::now() < until) {
    if (std::shared_ptr<Landing> landing = landing_of(harness.link(), file, path)) {
      campaign::tell_end(harness.runtime(), std::move(landing), key, lines);
      return;
    }
    if (!stands(path)) return;  // parked, or landed and gone already
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  log_line(fmt::format("file driver: the copy of {} at {} was neither landing nor gone {} s after its CLOSE", key,
                       path, kHandOverWithin.count()));
}

}  // namespace

bool make_file_save(FileHarness& harness, const FileSaveOrder& order, campaign::DriverLines& lines) {
  const campaign::DriveFile& f = order.file;
  const bool truncate = order.truncate && harness.link().landing(f.id) == nullptr;
  auto opened = harness.open(f.id, truncate ? OpenAs::Truncate : OpenAs::Write);
  if (!opened) return false;
  std::unique_ptr<File> file = std::move(opened).value();

  const campaign::SaveStream stream(order.seed);
  campaign::Digest digest;
  std::vector<uint8_t> piece;
  for (uint64_t at = 0; at < order.size; at += piece.size()) {
    piece.resize(std::min(kPiece, order.size - at));
    stream.fill(at, piece);
    digest.add(piece);
    if (auto wrote = harness.write(*file, at, piece); !wrote) {
      // The first write fills the copy, which may need the daemon; the copy ends with the handle.
      log_line(fmt::format("file driver: writing {} at byte {} failed: {}", order.key, at, wrote.error().display()));
      harness.drop(std::move(file));
      return false;
    }
  }
  if (!truncate) {
    if (auto cut = harness.truncate(*file, order.size); !cut) {
      log_line(fmt::format("file driver: cutting {} to {} bytes failed: {}", order.key, order.size,
                           cut.error().display()));
      harness.drop(std::move(file));
      return false;
    }
  }
  const std::string hex = digest.hex();
  const std::string path = file->scratch()->path();
  const uint64_t base = file->scratch()->base_version.load();
  lines.say(fmt::format("promise {} {} {} {} {}", order.key, f.id, order.size, hex, path));
  if (auto closed = harness.close(std::move(file)); !closed) {
    lines.say(fmt::format("refused {}", order.key));
    follow_hand_over(harness, f.id, path, order.key, lines);
    return true;
  }
  lines.say(fmt::format("ack {} {} {} {} {}", order.key, f.id, base, order.size, hex));
  follow_hand_over(harness, f.id, path, order.key, lines);
  return true;
}

}  // namespace pelk::file_campaign

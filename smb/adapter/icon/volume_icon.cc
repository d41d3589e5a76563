#include "smb/adapter/icon/volume_icon.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace pelk::smb::adapter {

struct VolumeIcon::State {
  State(std::optional<std::string> path, IconBytes bytes, IconFiles files)
      : path(std::move(path)), files(std::move(files)), bytes(std::move(bytes)) {}

  const std::optional<std::string> path;  // absent when the bytes are fixed
  const IconFiles files;
  std::mutex mu;
  std::optional<IconStamp> stamp;  // absent at start and while the file is missing
  IconBytes bytes;
};

namespace {

void say(std::string_view line) { log_line(std::string("volume icon: ").append(line)); }

}  // namespace

VolumeIconSetup VolumeIconSetup::from_environment() {
  VolumeIconSetup setup;
  if (const char* v = std::getenv("PELK_VOLUME_ICON")) setup.fixed_file = v;
  return setup;
}

IconBytes VolumeIcon::current() const {
  State& s = *state_;
  std::lock_guard<std::mutex> lock(s.mu);
  if (!s.path) return s.bytes;
  const std::string& path = *s.path;

  auto looked = s.files.look(path);
  if (!looked.ok()) {
    if (!s.stamp) return s.bytes;
    s.stamp.reset();
    say(path + " is not there; serving the default mark");
    s.bytes = built_in_mark();
    return s.bytes;
  }
  if (s.stamp && *s.stamp == *looked) return s.bytes;

  // The stamp moves before the read, so a file that fails is not read again (nor its message said
  // again) until it changes.
  s.stamp = *looked;
  auto read = s.files.read(path, kVolumeIconLimit + 1);
  if (!read.ok()) {
    say("cannot read " + path + ": " + icon_error_reason(read.error()) + "; using the default mark");
    s.bytes = built_in_mark();
  } else if (read->size() > kVolumeIconLimit) {
    say(path + " is over " + std::to_string(kVolumeIconLimit) + " bytes, using the default mark");
    s.bytes = built_in_mark();
  } else if (read->empty()) {
    say(path + " is empty, using the default mark");
    s.bytes = built_in_mark();
  } else {
    say(path);
    s.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(read).value());
  }
  return s.bytes;
}

VolumeIcon load_volume_icon(const platform::Places& places, const std::optional<std::string>& drive_id,
                            VolumeIconSetup setup) {
  auto fixed = [&setup](IconBytes bytes) {
    return VolumeIcon(std::make_shared<VolumeIcon::State>(std::nullopt, std::move(bytes), std::move(setup.files)));
  };
  if (setup.fixed_file) {
    const std::string& path = *setup.fixed_file;
    auto read = setup.files.read(path, UINT64_MAX);
    if (!read.ok()) {
      say("cannot read " + path + ": " + icon_error_reason(read.error()) + "; using the default mark");
    } else if (read->empty()) {
      say(path + " is empty, using the default mark");
    } else {
      say(path);
      return fixed(std::make_shared<const std::vector<uint8_t>>(std::move(read).value()));
    }
  }
  // An id names a file of the icons folder only when it is one plain path component ("../x" or
  // "a/b" would leave it); "", "." and ".." are refused with the rest rather than followed as
  // ".icns", "..icns" or "...icns".
  if (!drive_id || !platform::is_one_path_component(*drive_id)) return fixed(built_in_mark());

  std::string path = platform::join(platform::join(places.group(), "icons"), *drive_id + ".icns");
  VolumeIcon icon(std::make_shared<VolumeIcon::State>(std::move(path), built_in_mark(), std::move(setup.files)));
  (void)icon.current();
  return icon;
}

}  // namespace pelk::smb::adapter

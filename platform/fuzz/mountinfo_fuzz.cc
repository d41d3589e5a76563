// The mount table as /proc/self/mountinfo gives it: every line is parsed, decoded and turned into
// volumes through a probe that answers every mount point, then the longest-prefix lookup runs.
#include <string>

#include "platform/volumes.h"
#include "testing/fuzz.h"

namespace pelk::platform {
namespace {

VolumeProbe replaying(std::string text) {
  VolumeProbe probe;
  probe.mountinfo = [text = std::move(text)]() -> IoResult<std::string> { return text; };
  probe.capacity = [](const std::string& path) -> IoResult<Capacity> {
    return Capacity{path.size() * 4096, path.size() * 1024, path.size() % 2 == 0};
  };
  probe.device = [](const std::string& path) -> IoResult<dev_t> { return static_cast<dev_t>(path.size()); };
  return probe;
}

}  // namespace
}  // namespace pelk::platform

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::platform;
  const std::string text(pelk::fuzz::text(data, size));
  const auto lines = parse_mountinfo(text);
  for (const MountLine& m : lines) {
    // A decoded field is never longer than the field it came from.
    pelk::fuzz::check(m.fstype.size() <= text.size() && m.mount_point.size() <= text.size(),
                      "a mount line's field is longer than the table");
    (void)kind_name(kind_of(m.fstype), m.fstype);
  }
  const VolumeProbe probe = replaying(text);
  auto volumes = mounted_volumes(probe);
  pelk::fuzz::check(volumes.ok() && volumes->size() == lines.size(), "a parsed mount line was not made a volume");
  (void)volume_of("/Volumes/pelk/drive/file", probe);
  return 0;
}

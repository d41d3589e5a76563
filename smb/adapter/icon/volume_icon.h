// VolumeIcon: the bytes a drive share serves as ".VolumeIcon.icns" at its root. They come from the
// file named by PELK_VOLUME_ICON (read once, for every share), else from the drive's own icon file
// "icons/<drive id>.icns" in the application-group container, which the application rewrites and
// this follows, else from the built-in mark. Serving never fails: every failure serves the mark
// and says so once on standard error ("volume icon: ..."), and is not tried again until the file's
// modification time or length changes.
//
// Thread-safety: any threads. A VolumeIcon is a shared handle; copies share one state behind one
// mutex, which makes the look at the file, the possible reload and the swap of bytes one step.
// The bytes answered are immutable and shared, so a reload never disturbs a caller still reading
// the bytes it got earlier.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/paths.h"
#include "smb/adapter/icon/built_in_mark.h"
#include "smb/adapter/icon/icon_files.h"

namespace pelk::smb::adapter {

// A followed icon file longer than this is not served.
inline constexpr uint64_t kVolumeIconLimit = 4194304;

// What building reads from outside the share: the value of PELK_VOLUME_ICON, and the files.
struct VolumeIconSetup {
  std::optional<std::string> fixed_file;
  IconFiles files = IconFiles::live();

  // PELK_VOLUME_ICON from the process's environment, read here, and the live files.
  static VolumeIconSetup from_environment();
};

class VolumeIcon;

// Builds a share's icon. With a fixed file that reads and is not empty: those bytes, whatever their
// length, and no drive file is ever looked at. Otherwise, with a drive id: follows
// "icons/<drive id>.icns" in the group container of `places`, loading it now when it is there. With
// no drive id, or one that is not a single safe file name (empty, ".", "..", or holding "/" or
// NUL): the built-in mark, fixed, and no file is looked at.
VolumeIcon load_volume_icon(const platform::Places& places, const std::optional<std::string>& drive_id,
                            VolumeIconSetup setup = VolumeIconSetup::from_environment());

class VolumeIcon {
 public:
  // The bytes to serve now. Costs one look at a followed file; reads it only when its modification
  // time or length changed since the last look, and then at most kVolumeIconLimit + 1 bytes.
  IconBytes current() const;

 private:
  struct State;
  explicit VolumeIcon(std::shared_ptr<State> state) : state_(std::move(state)) {}
  friend VolumeIcon load_volume_icon(const platform::Places&, const std::optional<std::string>&, VolumeIconSetup);

  std::shared_ptr<State> state_;
};

}  // namespace pelk::smb::adapter

// Mounting on demand: when each drive is mounted, as the person chose. Two moments can be on for a
// drive, "signIn" (every start of the application) and "startUp" (the first start after the
// machine booted), and a one-shot "mount now" that drive creation sets and the first start-up
// decision for the drive takes. The keys live in the application's defaults:
//   "mountWhen.signIn." + id, "mountWhen.startUp." + id, "mountWhen.now." + id  (true, or absent)
//   "mountWhen.bootSeen"  the boot time (seconds since 1970) of the last boot the application saw
// The boot time is the "btime" line of /proc/stat.
//
// Thread-safety: MountOnDemand is a view over a Defaults, which any thread may use; the drive
// mounts use it on the GUI thread. firstLaunchSinceBoot is worked out once per process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop/defaults.h"

namespace pelk::mounting {

enum class Moment { signIn, startUp };
// "signIn", "startUp".
std::string_view momentText(Moment moment);

// How a newly made drive is mounted, as chosen when it was made.
struct CreationChoice {
  bool mountNow = false;
  bool signIn = false;
  bool startUp = false;
  bool operator==(const CreationChoice&) const = default;
};

inline constexpr const char* kBootSeenKey = "mountWhen.bootSeen";

// The btime of a /proc/stat text; none when it has no such line or its value is not a number.
std::optional<int64_t> bootTimeOf(std::string_view proc_stat);
// This boot's time from /proc/stat; none when it cannot be read.
std::optional<int64_t> thisBootTime();

class MountOnDemand {
 public:
  explicit MountOnDemand(desktop::Defaults& defaults) : defaults_(defaults) {}

  // "mountWhen." + the moment's text + "." + id.
  static std::string momentKey(Moment moment, std::string_view drive_id);
  static std::string nowKey(std::string_view drive_id);

  bool isOn(Moment moment, std::string_view drive_id) const;
  // On stores true; off removes the key.
  void set(Moment moment, std::string_view drive_id, bool on);
  // The moments as chosen, and "mountWhen.now." set when mountNow is.
  void apply(const CreationChoice& choice, std::string_view drive_id);

  // Whether the one-shot key was set; it is removed once read as set.
  bool takeMountNow(std::string_view drive_id);
  // mountNow, else the signIn moment, else (only at the first start since boot) the startUp one.
  bool mountsAtStart(std::string_view drive_id, bool first_since_boot, bool mount_now) const;
  // Whether this boot is one the application had not seen: true when "mountWhen.bootSeen" is
  // missing, not an integer or another boot's, and then this boot is stored there. Without a boot
  // time the answer is false and nothing is stored.
  bool isNewBoot(std::optional<int64_t> boot_time);

 private:
  desktop::Defaults& defaults_;
};

// isNewBoot of this boot over `defaults`, worked out at the first call of the process and kept.
bool firstLaunchSinceBoot(desktop::Defaults& defaults);

}  // namespace pelk::mounting

/*
 * Decides at start-up whether a drive is mounted, from flags kept in the defaults under keys built
 * from the drive's id. The boot time read from /proc/stat is compared with the stored one to tell
 * a first start after booting from a later one. Two of the questions also write: taking the
 * one-shot flag removes it, and asking about the boot records that boot as seen.
 */
#include "app/spine/mounting/mount_on_demand.h"

#include <mutex>

#include "platform/files.h"
#include "platform/text.h"

namespace pelk::mounting {

std::string_view momentText(Moment moment) { return moment == Moment::signIn ? "signIn" : "startUp"; }

std::optional<int64_t> bootTimeOf(std::string_view proc_stat) {
  size_t start = 0;
  while (start < proc_stat.size()) {
    size_t end = proc_stat.find('\n', start);
    if (end == std::string_view::npos) end = proc_stat.size();
    std::string_view line = proc_stat.substr(start, end - start);
    start = end + 1;
    // Matched at the start of the line and with its space, so "xbtime 12" is passed over.
    if (!line.starts_with("btime ")) continue;
    auto value = platform::parse_decimal_u64(platform::trim_white_space(line.substr(6)));
    // A larger value would turn negative in the cast below, so it counts as no boot time.
    if (!value || *value > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(*value);
  }
  return std::nullopt;
}

std::optional<int64_t> thisBootTime() {
  auto text = platform::read_file("/proc/stat");
  if (!text.ok()) return std::nullopt;
  return bootTimeOf(*text);
}

std::string MountOnDemand::momentKey(Moment moment, std::string_view drive_id) {
  return "mountWhen." + std::string(momentText(moment)) + "." + std::string(drive_id);
}

std::string MountOnDemand::nowKey(std::string_view drive_id) { return "mountWhen.now." + std::string(drive_id); }

bool MountOnDemand::isOn(Moment moment, std::string_view drive_id) const {
  return defaults_.boolValue(momentKey(moment, drive_id)).value_or(false);
}

void MountOnDemand::set(Moment moment, std::string_view drive_id, bool on) {
  const std::string key = momentKey(moment, drive_id);
  (void)(on ? defaults_.set(key, true) : defaults_.remove(key));
}

void MountOnDemand::apply(const CreationChoice& choice, std::string_view drive_id) {
  set(Moment::signIn, drive_id, choice.signIn);
  set(Moment::startUp, drive_id, choice.startUp);
  if (choice.mountNow) (void)defaults_.set(nowKey(drive_id), true);
}

bool MountOnDemand::takeMountNow(std::string_view drive_id) {
  const std::string key = nowKey(drive_id);
  if (!defaults_.boolValue(key).value_or(false)) return false;
  (void)defaults_.remove(key);
  return true;
}

bool MountOnDemand::mountsAtStart(std::string_view drive_id, bool first_since_boot, bool mount_now) const {
  if (mount_now) return true;
  if (isOn(Moment::signIn, drive_id)) return true;
  if (!first_since_boot) return false;
  return isOn(Moment::startUp, drive_id);
}

bool MountOnDemand::isNewBoot(std::optional<int64_t> boot_time) {
  if (!boot_time) return false;
  // Read before the store below, which would otherwise make each boot look already seen. A missing
  // record reads as none, which differs from a real boot time and so counts as new.
  const std::optional<int64_t> seen = defaults_.int64Value(kBootSeenKey);
  (void)defaults_.set(kBootSeenKey, *boot_time);
  return seen != boot_time;
}

bool firstLaunchSinceBoot(desktop::Defaults& defaults) {
  static std::once_flag once;
  static bool first = false;
  // isNewBoot records the boot, so asking it twice would answer true and then false; keeping the
  // first answer gives each drive the same one. A later call's `defaults` is not consulted.
  std::call_once(once, [&] { first = MountOnDemand(defaults).isNewBoot(thisBootTime()); });
  return first;
}

}  // namespace pelk::mounting

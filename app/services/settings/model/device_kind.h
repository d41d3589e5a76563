// DeviceKind: what sort of computer a device is, as its tile labels and pictures it: a type, a
// label ("Laptop") and the symbol to draw. A device's kind comes from its hardware model when one
// is known (on this system, the firmware's chassis type), else from words in its name; a device
// that matches nothing has no type or label and the symbol "display". This device's own kind is
// read from /sys/class/dmi/id/chassis_type once per run.
//
// Thread-safety: values and pure functions, any thread; thisMac() reads the firmware once under a
// once-only initialiser.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pelk::app::views {

struct DeviceKind {
  std::optional<std::string> type;
  std::optional<std::string> label;
  std::string symbol = "display";
  bool operator==(const DeviceKind&) const = default;

  // One known kind; `names` are lower-case words a device's name may contain.
  struct Known {
    std::string type;
    std::string label;
    std::string symbol;
    std::vector<std::string> names;
  };
  // In the order they are matched.
  static std::span<const Known> known();

  // With a model (a chassis type, in decimal), the kind it stands for; otherwise, or for a model
  // that names no chassis, the first kind one of whose words the lower-cased name contains;
  // otherwise no type or label and "display".
  static DeviceKind forModel(const std::optional<std::string>& model, const std::optional<std::string>& name);
  // The chassis type the firmware gives in `path`, trimmed; none when it cannot be read or is empty.
  static std::optional<std::string> hardwareModel(const std::string& path = "/sys/class/dmi/id/chassis_type");
  // This device's kind: forModel of hardwareModel() without a name, found once.
  static const DeviceKind& thisMac();
};

}  // namespace pelk::app::views

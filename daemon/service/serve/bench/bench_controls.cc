/*
 * One table ties each setting's name to its description and its flag, and four atomics hold the
 * choice for the whole process. Reading the settings only builds a value and its log lines;
 * nothing takes effect until that value is passed to set_bench_controls.
 */
#include "daemon/service/serve/bench/bench_controls.h"

#include <atomic>

namespace pelk::service {
namespace {

struct Control {
  const char* name;
  const char* description;
  // A pointer to member lets one loop set the right flag for each row, with no branch per name.
  bool BenchControls::*flag;
};

constexpr Control kControls[] = {
    {"PELKOS_NO_FEED", "other Macs' changes are NOT applied here", &BenchControls::no_feed},
    {"PELKOS_NO_READ_PIN", "a reader spanning a replacement is served the new version", &BenchControls::no_read_pin},
    {"PELKOS_NO_READ_BOUND", "a read waits on a silent backend without bound", &BenchControls::no_read_bound},
    {"PELKOS_NO_UPLOAD_REFUSAL", "a file another device is still uploading is NOT refused when opened or read",
     &BenchControls::no_upload_refusal},
};

// Setter and getter share this index order, which is also the member order of BenchControls. All
// are false until set. Each is atomic on its own, not the four as a group.
std::atomic<bool> g_flags[4];

}  // namespace

BenchReading read_bench_controls(const env::Settings& settings, bool bench_mode) {
  BenchReading out;
  for (const Control& c : kControls) {
    // Presence alone counts here; the setting's value is not looked at.
    if (!settings.has(c.name)) continue;
    if (bench_mode) {
      out.lines.push_back(std::string(c.name) + " is set: " + c.description + " (a bench control, never a setting)");
      out.controls.*c.flag = true;
    } else {
      out.lines.push_back(std::string(c.name) +
                          " is set and IGNORED: bench controls are honoured only with --socket, which launchd never "
                          "passes");
    }
  }
  return out;
}

void set_bench_controls(BenchControls controls) {
  g_flags[0] = controls.no_feed;
  g_flags[1] = controls.no_read_pin;
  g_flags[2] = controls.no_read_bound;
  g_flags[3] = controls.no_upload_refusal;
}

BenchControls bench_controls() { return {g_flags[0], g_flags[1], g_flags[2], g_flags[3]}; }

}  // namespace pelk::service

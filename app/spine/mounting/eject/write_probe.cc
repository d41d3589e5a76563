/*
 * Tests whether a mount still takes writes by running a small shell script against it under a time
 * limit, then sorts the result into a WriteProbe.
 */
#include "app/spine/mounting/eject/write_probe.h"

#include "platform/desktop/bounded.h"
#include "platform/text.h"

namespace pelk::mounting {

std::string writeProbeScript() {
  // The last rm repeats the trap's so that a failed removal sets the exit status. dd's own
  // messages are dropped, so its failure shows by status alone.
  return "set -e\n"
         "f=\"$1/.eject-probe-$$\"\n"
         "trap 'rm -f \"$f\"' EXIT\n"
         "/bin/dd if=/dev/zero of=\"$f\" bs=4096 count=1 conv=fsync 2>/dev/null\n"
         "rm -f \"$f\"";
}

WriteProbe writeProbeOutcome(int32_t status, const std::string& error_text) {
  if (status == 0) return {WriteProbe::Kind::ok, {}};
  std::string last;
  size_t at = 0;
  while (at <= error_text.size()) {
    size_t end = error_text.find('\n', at);
    if (end == std::string::npos) end = error_text.size();
    const std::string_view line = platform::trim_white_space(std::string_view(error_text).substr(at, end - at));
    if (!line.empty()) last = std::string(line);
    at = end + 1;
  }
  if (last.empty()) last = "the write probe exited " + std::to_string(status);
  return {WriteProbe::Kind::failed, last};
}

WriteProbe ejectWriteProbe(const std::string& mount_path, double seconds, const std::string& shell) {
  // "eject-probe" fills $0, which makes the mount path $1; passed as an argument, it is never
  // parsed as script text.
  auto ran = desktop::Bounded::run(shell, {"-c", writeProbeScript(), "eject-probe", mount_path}, "", {}, seconds);
  if (!ran) return {WriteProbe::Kind::stalled, {}};
  // -1 is tested first, or writeProbeOutcome would call it failed.
  if (ran->status == -1) return {WriteProbe::Kind::cannotRun, ran->text};
  return writeProbeOutcome(ran->status, ran->text);
}

}  // namespace pelk::mounting

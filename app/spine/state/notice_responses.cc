/*
 * Turns the keys of a clicked notice into calls on a set of functions. live() fills only home,
 * installed and run; pendingMac, openMainWindow and activate stay empty until set elsewhere.
 * routeNoticeResponse tests each function before calling it, so a partly filled set just skips the
 * steps it lacks.
 */
#include "app/spine/state/notice_responses.h"

#include <string_view>

#include "app/spine/mounting/conflict_notifier.h"
#include "app/spine/mounting/device_notices.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/process_run.h"
#include "platform/desktop/program_path.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/threads.h"

namespace pelk::spine {

NoticeResponses NoticeResponses::live(std::string home, std::string path) {
  NoticeResponses r;
  r.home = std::move(home);
  r.installed = [path](const std::string& program) { return desktop::findProgram(program, path).has_value(); };
  r.run = [path](std::vector<std::string> argv) {
    // Looked up at each call, so a program installed while the application runs is found by the
    // next click.
    auto program = desktop::findProgram(argv.front(), path);
    if (!program) {
      desktop::appLogger("host").error("could not open %{public}s: it is not installed", argv.front());
      return;
    }
    // The program may run for as long as the person keeps it open; nobody waits for it.
    auto started = platform::start_thread([program = *program, argv = std::move(argv)] {
      // The first entry is only the name looked up: {"baobab", "/home/ana"} runs the found path
      // with {"/home/ana"}.
      std::vector<std::string> args(argv.begin() + 1, argv.end());
      (void)platform::run_caught([&] { (void)desktop::runProcess(program, args); });
    });
    if (started.ok()) started->detach();
  };
  return r;
}

void routeNoticeResponse(const QVariantMap& userInfo, const NoticeResponses& r) {
  if (userInfo.contains(mounting::DeviceNotices::kPendingKey)) {
    if (r.pendingMac) r.pendingMac();
    if (r.openMainWindow) r.openMainWindow();
    if (r.activate) r.activate();
  }
  // The type is tested before toString, which would turn the number 42 into "42" and let it pass
  // as a folder name.
  if (auto it = userInfo.find(mounting::ConflictNotifier::kDriveKey);
      it != userInfo.end() && it->typeId() == QMetaType::QString && r.run) {
    const std::string id = it->toString().toStdString();
    // A drive id names one folder in the mount root, never a way out of it.
    if (platform::is_one_path_component(id)) r.run({"xdg-open", platform::join(platform::mount_root(), id)});
  }
  if (userInfo.contains(mounting::DeviceNotices::kDiskRoomKey) && r.run) {
    if (r.installed && r.installed("baobab"))
      r.run({"baobab", r.home});
    else
      r.run({"xdg-open", r.home});
  }
}

}  // namespace pelk::spine

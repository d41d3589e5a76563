/*
 * Logs a notice, then hands it to the notification server, adding an error line if there is no
 * server or it refuses.
 */
#include "extensions/finder/program/notice_poster.h"

namespace pelk::finder {

void postNotice(desktop::DesktopNotices& notices, const std::function<void(bool, const std::string&)>& log,
                const std::string& identifier, const std::string& title, const std::string& body) {
  // An empty body keeps the separator: "Kept offline" logs as "notify: Kept offline: ".
  log(false, "notify: " + title + ": " + body);
  if (!notices.authorised()) {
    log(true, "notify: not allowed to post (no notification server); \u201C" + title + "\u201D is only in this log");
    return;
  }
  // The caller gets no result; a refusal shows only in the log.
  if (!notices.post(QString::fromStdString(identifier), QString::fromStdString(title), QString::fromStdString(body), {}))
    log(true, "notify: \u201C" + title + "\u201D was not posted: the notification server refused it");
}

}  // namespace pelk::finder

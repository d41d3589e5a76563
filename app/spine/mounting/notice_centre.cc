/*
 * Passes notices on to the desktop's notification service, converting between std::string and
 * QString on the way. The notifiers go through postWhenAllowed, which asks for permission afresh
 * for each notice.
 */
#include "app/spine/mounting/notice_centre.h"

#include <QUuid>

namespace pelk::mounting {

Permission DesktopNoticeCentre::askPermission() {
  // An empty reason means that posting is allowed.
  const QString why = notices_.unauthorisedBecause();
  return {why.isEmpty(), why.toStdString()};
}

void DesktopNoticeCentre::add(const Notice& notice) {
  // A notice the server refuses is not looked at, as the centre's own failures are not.
  (void)notices_.post(QString::fromStdString(notice.identifier), QString::fromStdString(notice.title),
                      QString::fromStdString(notice.body), notice.userInfo);
}

void DesktopNoticeCentre::removeDelivered(const std::string& identifier) {
  notices_.remove({QString::fromStdString(identifier)});
}

std::string newNoticeIdentifier() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); }

std::string notAllowedSuffix(const Permission& permission) {
  return permission.error.empty() ? std::string() : ": " + permission.error;
}

std::optional<std::string> postWhenAllowed(NoticeCentre& centre, const Notice& notice) {
  const Permission permission = centre.askPermission();
  // A refusal without a reason returns an empty string, which still differs from nullopt, so
  // callers must test for a value and not for text.
  if (!permission.granted) return notAllowedSuffix(permission);
  centre.add(notice);
  return std::nullopt;
}

}  // namespace pelk::mounting

/*
 * Bridges QML to the plain label functions: strings go in as UTF-8 and dates as milliseconds, and
 * results come back as QString or QVariant. The rules themselves stay in those functions, and the
 * methods here keep no state.
 */
#include "labels_qml.h"

#include "palette.h"
#include "app/design/labels/drive_colour.h"
#include "app/design/labels/initials.h"
#include "app/design/labels/meter.h"
#include "app/design/labels/relative_day.h"
#include "app/design/labels/role_mark.h"

namespace pelk::design {
namespace {

std::string utf8(const QString& s) { return s.toStdString(); }
// fromUtf8 copies the bytes, so the result may outlive the string behind the view, often a
// temporary.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

QString Labels::initials(const QString& name) const { return text(avatarInitials(utf8(name))); }
// The qualified name is needed: unqualified, it would find this method instead.
QString Labels::roleSymbolName(const QString& role) const { return text(pelk::design::roleSymbolName(utf8(role))); }
QString Labels::roleTitle(const QString& role) const { return text(pelk::design::roleTitle(utf8(role))); }

QVariant Labels::driveColour(const QString& name) const {
  // Without a token the QVariant stays invalid, which QML reads as undefined.
  if (const ColourToken* t = pelk::design::driveColour(utf8(name))) return qtColour(t->light);
  return {};
}

QString Labels::relativeDayText(const QDateTime& date, const QDateTime& now) const {
  // Milliseconds since 1970 name the same instant whatever zone each QDateTime carries, so the day
  // is judged in the process's zone.
  return text(pelk::design::relativeDayText(date.toMSecsSinceEpoch(), now.toMSecsSinceEpoch()));
}

QString Labels::meterPercentText(double fraction) const { return text(pelk::design::meterPercentText(fraction)); }

}  // namespace pelk::design

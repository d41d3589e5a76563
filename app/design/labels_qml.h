#pragma once
// The labels' rules for QML: Labels.initials(name), Labels.roleSymbolName(role),
// Labels.roleTitle(role), Labels.driveColour(name) (a colour, or undefined for a name outside the
// palette), Labels.relativeDayText(date, now), Labels.meterPercentText(fraction).
//
// Thread-safety: GUI thread (QML).

#include <QDateTime>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace pelk::design {

class Labels : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit Labels(QObject* parent = nullptr) : QObject(parent) {}

  Q_INVOKABLE QString initials(const QString& name) const;
  Q_INVOKABLE QString roleSymbolName(const QString& role) const;
  Q_INVOKABLE QString roleTitle(const QString& role) const;
  Q_INVOKABLE QVariant driveColour(const QString& name) const;
  Q_INVOKABLE QString relativeDayText(const QDateTime& date, const QDateTime& now) const;
  Q_INVOKABLE QString meterPercentText(double fraction) const;
};

}  // namespace pelk::design

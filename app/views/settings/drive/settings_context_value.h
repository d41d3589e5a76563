#pragma once
// Who is looking at a drive's settings, for QML: `settingsContext`, a value wrapping the
// snapshot's SettingsContext with the role as its raw name and the offline line ready to show.
//
// Thread-safety: a plain value (GUI thread, as QML reads it).
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/services/settings/model/settings_context.h"

namespace pelk::app::views {

class SettingsContextValue {
  Q_GADGET
  QML_VALUE_TYPE(settingsContext)
  // "owner", "admin", "member" or "guest".
  Q_PROPERTY(QString role READ role CONSTANT)
  Q_PROPERTY(QString orgName READ orgName CONSTANT)
  Q_PROPERTY(bool signedIn READ signedIn CONSTANT)
  Q_PROPERTY(bool online READ online CONSTANT)
  Q_PROPERTY(bool teamLoaded READ teamLoaded CONSTANT)
  // "Offline. Last updated " and the time, or "Offline. Nothing loaded yet.".
  Q_PROPERTY(QString offlineLine READ offlineLine CONSTANT)

 public:
  SettingsContextValue() = default;
  explicit SettingsContextValue(SettingsContext context) : context_(std::move(context)) {}
  const SettingsContext& value() const { return context_; }

  QString role() const;
  QString orgName() const { return QString::fromStdString(context_.orgName); }
  bool signedIn() const { return context_.signedIn; }
  bool online() const { return context_.online; }
  bool teamLoaded() const { return context_.teamLoaded; }
  QString offlineLine() const;

  bool operator==(const SettingsContextValue& other) const { return context_ == other.context_; }

 private:
  SettingsContext context_;
};

}  // namespace pelk::app::views

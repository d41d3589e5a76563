#pragma once
// GeneralTabRules: the rules of a drive's General tab for QML, as a singleton: the sentence refusing
// a name ("" when it may be saved), the typed text cut to its first 64 characters as the person
// sees them, their count, the name as it is saved (trimmed), the tone of an outcome line, a failed
// outcome for a sentence, and the title of an access level.
//
// Thread-safety: GUI thread (QML); it keeps no state.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/views/settings/settings_outcome.h"

namespace pelk::app::views {

class GeneralTabRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(int limit READ limit CONSTANT)

 public:
  explicit GeneralTabRules(QObject* parent = nullptr) : QObject(parent) {}

  int limit() const;
  // Asked as the General tab asks it: no names taken, no organization name.
  Q_INVOKABLE QString problem(const QString& name) const;
  Q_INVOKABLE QString cut(const QString& name) const;
  Q_INVOKABLE int count(const QString& name) const;
  Q_INVOKABLE QString trimmed(const QString& name) const;
  // "success", "quiet" or "warning", NoticeLine's tone for the outcome.
  Q_INVOKABLE QString tone(const pelk::app::views::SettingsOutcome& outcome) const;
  Q_INVOKABLE pelk::app::views::SettingsOutcome failed(const QString& sentence) const;
  // "Can manage", "Can edit", "Can view" for a level's raw name; "No access" for anything else.
  Q_INVOKABLE QString accessTitle(const QString& level) const;
};

}  // namespace pelk::app::views

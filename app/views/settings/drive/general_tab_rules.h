#pragma once
// GeneralTabRules: the rules of a drive's General tab for QML, as a singleton: the sentence refusing
// a name ("" when it may be saved), the typed text cut to its first 64 characters as the person
// sees them, their count, the name as it is saved (trimmed), the tone of an outcome line, a failed
// outcome for a sentence, the title and symbol of an access level, and the chip of a Guest's end.
//
// Thread-safety: GUI thread (QML); it keeps no state.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/services/settings/settings_outcome.h"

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
  // The level chip's symbol for a level's raw name; "nosign" for anything else.
  Q_INVOKABLE QString accessSymbol(const QString& level) const;
  // The chip of an access that ends at `ends`, seen at `now`: { text, amber, tip } as the people
  // pages write it; {} when `ends` is not a time.
  Q_INVOKABLE QVariantMap endsChip(const QDateTime& ends, const QDateTime& now) const;
};

}  // namespace pelk::app::views

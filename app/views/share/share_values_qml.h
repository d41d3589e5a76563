#pragma once
// ShareValues: the share links' words for QML. A link's life comes by its raw name ("live",
// "turnedOff", "expired", "removed"); a link, a page's model and a policy come as the maps of
// share_fields.h and window_places' links.
//
// Thread-safety: GUI thread (QML).

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace pelk::app::views {

class ShareValues : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit ShareValues(QObject* parent = nullptr) : QObject(parent) {}

  // "Live", "Off", "Expired", "Removed"; "" for a name that is no life.
  Q_INVOKABLE QString lifeWord(const QString& life) const;

  // A link's row, drawn at `now` (Unix milliseconds; 0: the clock's): live, tag, kindSymbol, who,
  // activity,
  // openNow ("" for none), name (what a screen reader reads), keys [{verb, symbol, title, help}],
  // menu [{verb, title, symbol, destructive, divider}] and question (the turn-off confirmation's
  // fields for a confirmation host). Verbs are "update", "copy", "edit", "renew", "turnOff".
  Q_INVOKABLE QVariantMap linkRow(const QVariantMap& link, bool editing, double now) const;

  // The links page of a model {phase, sentence, links, drive, everyone, policy}: subtitle, live
  // and ended (the shown links' positions in `links`, in order), liveCount, endedCount,
  // shownCount, rules (the team's rules joined by spaces, "" for none) and noLinks (the empty
  // list's title).
  Q_INVOKABLE QVariantMap page(const QVariantMap& model) const;
};

}  // namespace pelk::app::views

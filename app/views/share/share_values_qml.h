#pragma once
// ShareValues: the share links' words for QML. A link's life comes by its raw name ("live",
// "turnedOff", "expired", "removed").
//
// Thread-safety: GUI thread (QML).

#include <QObject>
#include <QString>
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
};

}  // namespace pelk::app::views

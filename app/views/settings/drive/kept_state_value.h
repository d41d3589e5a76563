#pragma once
// The folders a drive keeps offline, for QML: `keptState`, a value wrapping one KeptState of the
// snapshot, which the On this device tab hands to its kept-offline list as it is.
//
// Thread-safety: a plain value (GUI thread, as QML reads it).
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/services/settings/model/kept_state.h"

namespace pelk::app::views {

class KeptStateValue {
  Q_GADGET
  QML_VALUE_TYPE(keptState)
  // "loading", "unavailable", "failed" or "loaded".
  Q_PROPERTY(QString kind READ kind CONSTANT)

 public:
  KeptStateValue() = default;
  explicit KeptStateValue(KeptState state) : state_(std::move(state)) {}
  const KeptState& value() const { return state_; }

  QString kind() const;

  bool operator==(const KeptStateValue& other) const { return state_ == other.state_; }

 private:
  KeptState state_;
};

}  // namespace pelk::app::views

#pragma once
// A drive's move for QML: `moveState`, a value wrapping one MoveState of the drive's snapshot, with
// what the move card draws of it for a drive's name and the questions its buttons ask first.
//
// Thread-safety: a plain value (GUI thread, as QML reads it).
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/models/move_state.h"

namespace pelk::app::views {

class MoveStateValue {
  Q_GADGET
  QML_VALUE_TYPE(moveState)
  // The disk a check or a move from the card names (the service finds it by name); "" when the
  // state has none.
  Q_PROPERTY(QString disk READ disk CONSTANT)

 public:
  MoveStateValue() = default;
  explicit MoveStateValue(models::MoveState state) : state_(std::move(state)) {}
  const models::MoveState& value() const { return state_; }

  QString disk() const;

  // What the card draws, top to bottom: { title, spinner, line, figures (the line's digits at a
  // fixed width), meter: { fraction, tint (a palette name), live } or null, notice: { text, tone }
  // or null, buttons: [{ action, label, prominent }] }.
  Q_INVOKABLE QVariantMap card(const QString& drive) const;
  // The confirmations, as a ConfirmHost asks them; an empty map for a state without that button.
  // Moving the files of a ready check away from the disk `from`:
  Q_INVOKABLE QVariantMap moveQuestion(const QString& drive, const QString& from) const;
  // Finishing a move without the away disk it was emptying:
  Q_INVOKABLE QVariantMap letGoQuestion(const QString& drive) const;
  // Cancelling a move, its files going back to `from`:
  Q_INVOKABLE QVariantMap cancelQuestion(const QString& drive, const QString& from) const;

  bool operator==(const MoveStateValue& other) const { return state_ == other.state_; }

 private:
  models::MoveState state_;
};

}  // namespace pelk::app::views

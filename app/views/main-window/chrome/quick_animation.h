#pragma once
// The chrome's one motion: a property animation of `target`'s `property` from `from` to `to` on the
// quick curve, (0.2, 0) and (0, 1) over 0.18 s, owned by `owner`. Not started: the caller connects
// what it needs, then starts it (deleted when it stops).
//
// Thread-safety: GUI thread only, like the objects it animates.

#include <QByteArray>
#include <QObject>
#include <QPropertyAnimation>
#include <QVariant>

namespace pelk::app::views {

QPropertyAnimation* quickAnimation(QObject* target, const QByteArray& property, const QVariant& from,
                                   const QVariant& to, QObject* owner);

}  // namespace pelk::app::views

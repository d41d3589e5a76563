// InviteController: the invite sheet's own choices (the typed address, the role, a level picked
// per drive, a Guest's term) and everything the sheet shows from them and from the window's
// fields (`fields`, as the window's sheets give them): the role rail's refusals, what the invitee
// would open, why Send waits, the card's lines, the answer to what was sent and the phase's notice.
// The choices start from the fields once and are the sheet's from then on; only the address and
// the role leave it, as the arguments of the window's send.
//
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

#include "app/views/team/model/invite_rules.h"

namespace pelk::app::views {

class InviteController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // org, viewer, email, role, drives [{id, name, image, colour, everyone}], picks, term, phase,
  // sendable, sent, refused.
  Q_PROPERTY(QVariantMap fields READ fields WRITE setFields NOTIFY changed)
  Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
  Q_PROPERTY(QString role READ role WRITE setRole NOTIFY changed)
  // 30, 90 or 365.
  Q_PROPERTY(int term READ term WRITE setTerm NOTIFY changed)
  // The moment the sheet is drawn at, in Unix milliseconds; 0: the clock's.
  Q_PROPERTY(double now MEMBER now_ms_ NOTIFY changed)
  // title, addressOK, canSend, holdReason ("" for none), roleLine, clockLabel ("" for none),
  // roles [{value, label}], terms [{value, label}], levels [{value, label}], drives [{id, name,
  // image, colour, pick}], opens [{id, name, image, colour, level}], heading, guestEnd, nothing,
  // sent, refused, phase.
  Q_PROPERTY(QVariantMap view READ view NOTIFY changed)

 public:
  explicit InviteController(QObject* parent = nullptr);

  QVariantMap fields() const { return fields_; }
  void setFields(const QVariantMap& fields);
  QString email() const { return QString::fromStdString(choice_.email); }
  void setEmail(const QString& email);
  QString role() const { return QString::fromStdString(choice_.role); }
  void setRole(const QString& role);
  int term() const { return static_cast<int>(choice_.term); }
  void setTerm(int term);

  // A drive row's level: 0 none, 1 view, 2 edit; the drive keeps a "None" pick.
  Q_INVOKABLE void pick(const QString& drive, int level);
  // Whether the role rail lets the viewer choose the role.
  Q_INVOKABLE bool allows(const QString& role) const;

  QVariantMap view() const;
  const InviteChoice& choice() const { return choice_; }

 signals:
  void changed();

 private:
  InviteContext context() const;
  std::chrono::system_clock::time_point now() const;

  QVariantMap fields_;
  bool seeded_ = false;
  InviteChoice choice_;
  double now_ms_ = 0;
};

}  // namespace pelk::app::views

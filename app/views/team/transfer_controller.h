// TransferController: the ownership transfer sheet's one choice (the Admin picked now) and what
// the sheet shows from it and from the window's fields (`fields`: org, admins [{id, name, email,
// picture, role}], picked, phase): the title, the notices, the Admin rows and whether the transfer
// key may be pressed. The pick starts from the fields once and is the sheet's from then on; an
// Admin picked earlier stays picked when a new list no longer holds them, and the key then does
// nothing.
//
// The key asks the window's confirmation host (`host`) the transfer question; only its verb takes
// the question down and hands the picked Admin out, through `confirmed`. Without a host it asks
// nothing.
//
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <string>

#include "app/services/settings/model/settings_confirm.h"

namespace pelk::app::views {

class TransferController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantMap fields READ fields WRITE setFields NOTIFY changed)
  Q_PROPERTY(QObject* host READ host WRITE setHost NOTIFY changed)
  // title, unavailable (the not-in-this-version notice shows), noAdmins, picked (the id, "" for
  // none), canTransfer, transferHelp.
  Q_PROPERTY(QVariantMap view READ view NOTIFY changed)
  // The Admin rows [{id, name, email, picture, role}], told only when the fields change, so a pick
  // redraws the rows' marks and not the rows.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)

 public:
  explicit TransferController(QObject* parent = nullptr);
  ~TransferController() override;

  QVariantMap fields() const { return fields_; }
  void setFields(const QVariantMap& fields);
  QObject* host() const { return host_; }
  void setHost(QObject* host);
  // What a test asks through instead of a host.
  void setAsking(std::shared_ptr<ConfirmAsking> asking);

  QVariantMap view() const;
  QVariantList rows() const { return fields_.value("admins").toList(); }

  // A row pressed: that Admin is picked (pressing the picked one keeps it).
  Q_INVOKABLE void pick(const QString& id);
  // The transfer key: asks the question for the picked Admin when there is one and a host.
  Q_INVOKABLE void askConfirm();

 signals:
  void changed();
  void rowsChanged();
  // The confirmation's verb for this Admin ({id, name, email, picture, role}).
  void confirmed(const QVariantMap& admin);

 private:
  ConfirmAsking* asking() const;

  QVariantMap fields_;
  bool seeded_ = false;
  std::optional<QString> picked_;
  QPointer<QObject> host_;
  std::shared_ptr<ConfirmAsking> host_asking_;
  std::shared_ptr<ConfirmAsking> asking_;
};

}  // namespace pelk::app::views

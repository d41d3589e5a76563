/*
 * Holds the pick of a new Owner and carries it through a confirmation to the confirmed signal. The
 * fields arrive as one map, and view() derives the sheet's texts and flags from them and the pick
 * at each read. askConfirm() puts the question to the asker in force and emits confirmed only on
 * the verb answer; no transfer is carried out here.
 */
#include "app/views/team/transfer_controller.h"

#include <QVariantList>

#include "app/services/settings/confirm_host_asking.h"

namespace pelk::app::views {

TransferController::TransferController(QObject* parent) : QObject(parent) {}

TransferController::~TransferController() = default;

void TransferController::setFields(const QVariantMap& fields) {
  fields_ = fields;
  // Only the first non-empty map may seed the pick, even if it names nobody, so later field
  // updates leave the user's choice alone.
  if (!seeded_ && !fields.isEmpty()) {
    seeded_ = true;
    const QVariant picked = fields.value("picked");
    if (picked.isValid() && !picked.isNull() && !picked.toString().isEmpty()) picked_ = picked.toString();
  }
  emit rowsChanged();
  emit changed();
}

void TransferController::setHost(QObject* host) {
  if (host == host_) return;
  host_ = host;
  host_asking_ = host ? std::make_shared<ConfirmHostAsking>(host) : nullptr;
  emit changed();
}

void TransferController::setAsking(std::shared_ptr<ConfirmAsking> asking) { asking_ = std::move(asking); }

// An asker given through setAsking wins over the one made from the host. The pointer is borrowed,
// and null when neither is set.
ConfirmAsking* TransferController::asking() const { return asking_ ? asking_.get() : host_asking_.get(); }

QVariantMap TransferController::view() const {
  const QString org = fields_.value("org").toString();
  const QVariantList admins = fields_.value("admins").toList();
  return {
      {"title", QStringLiteral("Transfer ownership of ") + org},
      {"unavailable", fields_.value("phase").toString() == QLatin1String("unavailable")},
      {"noAdmins", admins.isEmpty()},
      {"picked", picked_.value_or(QString())},
      {"canTransfer", picked_.has_value() && fields_.value("phase").toString() == QLatin1String("ready")},
      {"transferHelp", picked_ ? QString() : QStringLiteral("Pick the Admin who becomes Owner")},
  };
}

void TransferController::pick(const QString& id) {
  if (picked_ == id) return;
  picked_ = id;
  emit changed();
}

void TransferController::askConfirm() {
  if (!picked_) return;
  QVariantMap admin;
  for (const QVariant& a : fields_.value("admins").toList()) {
    if (a.toMap().value("id").toString() == *picked_) {
      admin = a.toMap();
      break;
    }
  }
  ConfirmAsking* asker = asking();
  // An empty admin means the pick is not among the current admins, so no question is asked.
  if (admin.isEmpty() || !asker) return;
  const SettingsConfirm question = SettingsConfirm::transferOwnership(admin.value("name").toString().toStdString(),
                                                                      fields_.value("org").toString().toStdString());
  QPointer<TransferController> self(this);
  // The answer may come after the controller is gone, hence the QPointer. The copied admin keeps
  // the signal on the person named in the question, even if the pick changes meanwhile.
  asker->ask(question, [self, admin](ConfirmAnswer answer) {
    if (!self || answer != ConfirmAnswer::verb) return;
    // Looked up again because the asker may have been replaced or cleared while the question was
    // open.
    if (ConfirmAsking* a = self->asking()) a->dismiss();
    emit self->confirmed(admin);
  });
}

}  // namespace pelk::app::views

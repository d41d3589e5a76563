// DevicesPanelFeed: the devices panel's rules over the one DevicesModel and the one Safeguards, so
// that the panel's QML only lays out and binds. It publishes the notice row (the model's note, and
// the spinner while the model works), and the shelves: "Your devices" with one tile per row of
// the person's own devices, then one shelf per organisation the person runs, each tile with what
// it shows and the buttons it offers (see model/device_tile.h). The rows are computed afresh from
// the model's devices, organisations and this device's id whenever the model changes.
//
// Its actions ask the safeguard question of each destructive button (model/device_questions.h);
// the confirmed answer travels into the model's signOutDevice, revokeDevice, or, for a removal
// from one organisation, into this feed's own spend check and then the model's perform. A rename
// goes to the model only with a name validDeviceName accepts.
//
// Ownership and threads: the panel makes one; the model and the Safeguards are AppState's and
// outlive it (a model or Safeguards that goes first is dropped: the feed then shows nothing and
// asks nothing). Every member is called on the GUI thread.
#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <string>

#include "app/spine/tokens/safeguards.h"
#include "app/services/settings/model/device_kind.h"
#include "app/models/devices_model.h"
#include "app/views/tray/model/device_questions.h"

namespace pelk::app::views {

class DevicesPanelFeed : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(pelk::app::views::DevicesModel* devices READ devices WRITE setDevices NOTIFY changed)
  Q_PROPERTY(pelk::spine::Safeguards* safeguards READ safeguards WRITE setSafeguards NOTIFY changed)
  Q_PROPERTY(QString note READ note NOTIFY changed)
  // Beside a note that the devices could not be loaded for the connection: the sentence about the
  // saves the same outage keeps on this device; empty otherwise.
  Q_PROPERTY(QString outageNote READ outageNote NOTIFY changed)
  Q_PROPERTY(bool working READ working NOTIFY changed)
  // The notice row: shown with a note, or while the model works and no row of the person's own
  // devices is there yet.
  Q_PROPERTY(bool noticeShown READ noticeShown NOTIFY changed)
  // Each shelf {id, title, count, team, tiles}; each tile {id, orgID, name, symbol, thisDevice,
  // lineText, accessibleName, note, canRename, canSignOut, canRemove, removeTitle, busy,
  // orgButtons: [{orgID, title}]}.
  Q_PROPERTY(QVariantList shelves READ shelves NOTIFY changed)

 public:
  explicit DevicesPanelFeed(QObject* parent = nullptr);

  DevicesModel* devices() const { return model_; }
  void setDevices(DevicesModel* model);
  spine::Safeguards* safeguards() const { return safeguards_; }
  void setSafeguards(spine::Safeguards* safeguards);

  QString note() const;
  QString outageNote() const;
  bool working() const;
  bool noticeShown() const;
  QVariantList shelves() const;

  // The buttons of a tile of the person's own devices.
  Q_INVOKABLE void signOut(const QString& deviceID);
  Q_INVOKABLE void remove(const QString& deviceID);
  Q_INVOKABLE void removeFromOrg(const QString& deviceID, const QString& orgID);
  // The buttons of a team member's tile on the shelf of that organisation.
  Q_INVOKABLE void teamSignOut(const QString& deviceID);
  Q_INVOKABLE void teamRemove(const QString& deviceID, const QString& orgID);
  // The tile's context menu: "Rename" (while `renameShown`), "Sign out…", then after a divider
  // the destructive remove title and "…", each only when the tile offers it; `choose` is called
  // with "rename", "signOut" or "remove".
  Q_INVOKABLE QVariantList tileMenu(const QVariantMap& tile, bool renameShown, const QJSValue& choose) const;
  // Whether Save may take the typed name.
  Q_INVOKABLE bool validName(const QString& typed) const;
  // Renames this device when the typed name is valid, and says whether it did (the editor closes).
  Q_INVOKABLE bool save(const QString& deviceID, const QString& typed);

  // Spending a removal from one organisation: the token must be the removal's and about this
  // device; then the model's runner removes it from that organisation.
  static void spendRemoveFromOrg(DevicesModel* model, const account::ControlPlane::Device& device,
                                 const std::string& orgID, const AnswerToken& answer);

  // The time the activity lines are measured from; the clock by default.
  std::function<account::ControlPlane::Date()> now = [] { return std::chrono::system_clock::now(); };
  // This device's kind: the one read from the firmware by default.
  DeviceKind thisKind = DeviceKind::thisMac();

 signals:
  void changed();

 private:
  std::optional<account::ControlPlane::Device> find(const QString& deviceID) const;
  void ask(const DeviceQuestion& question, spine::Safeguards::Work go);

  QPointer<DevicesModel> model_;
  QPointer<spine::Safeguards> safeguards_;
  QMetaObject::Connection modelChanged_;
};

}  // namespace pelk::app::views

/*
 * Turns the devices model into lists and maps that QML can bind to, and turns button presses into
 * safeguard questions whose answers come back to the model. Reading is pull-based: nothing is
 * cached, and one changed signal makes QML read the properties again. An action looks its device
 * up first, then asks its question with a closure holding a copy of that device and a guarded
 * pointer to the model, because the answer arrives later. Own-device revokes and all sign-outs
 * hand the answer to the model to check, while removals from an organisation are checked here
 * before the model performs them.
 */
#include "app/views/tray/devices_panel_feed.h"

#include <QVariantMap>

#include "app/account/device_sentences.h"
#include "app/spine/tokens/spend_check.h"
#include "app/services/settings/model/device_tile.h"
#include "app/views/values/menu_entry.h"
#include "app/views/values/menu_entry_value.h"

namespace pelk::app::views {

namespace ControlPlane = account::ControlPlane;
using spine::Safeguards;

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Own devices come with an empty orgID and carry their organisations in orgButtons; team tiles
// carry the organisation of their shelf. tileMenu reads canRename, canSignOut, canRemove and
// removeTitle back out of this map, so those keys must change in both places.
QVariantMap tileMap(const DeviceTileValue& tile, const std::string& orgID) {
  QVariantList buttons;
  for (const auto& b : tile.orgButtons) buttons << QVariantMap{{"orgID", q(b.orgID)}, {"title", q(b.title)}};
  return {{"id", q(tile.id)},
          {"orgID", q(orgID)},
          {"name", q(tile.name)},
          {"symbol", q(tile.kind.symbol)},
          {"thisDevice", tile.thisDevice},
          {"lineText", q(tile.lineText())},
          {"accessibleName", q(tile.accessibleName())},
          {"note", q(tile.noteText())},
          {"canRename", tile.canRename},
          {"canSignOut", tile.canSignOut},
          {"canRemove", tile.canRemove},
          {"removeTitle", q(tile.removeTitle)},
          {"busy", tile.busy},
          {"orgButtons", buttons}};
}

// Empty both when the model has no config yet and when its config holds no device id, so callers
// handle one case.
std::optional<std::string> thisDeviceID(const DevicesModel& model) {
  return model.config() ? model.config()->deviceID : std::nullopt;
}

}  // namespace

DevicesPanelFeed::DevicesPanelFeed(QObject* parent) : QObject(parent) {}

void DevicesPanelFeed::setDevices(DevicesModel* model) {
  if (model == model_) return;
  // The former model is let go before the pointer moves, so its later changes no longer refresh
  // this panel. On the first call the connection is still empty and this does nothing.
  disconnect(modelChanged_);
  model_ = model;
  if (model_) modelChanged_ = connect(model_, &DevicesModel::changed, this, &DevicesPanelFeed::changed);
  emit changed();
}

void DevicesPanelFeed::setSafeguards(Safeguards* safeguards) {
  if (safeguards == safeguards_) return;
  safeguards_ = safeguards;
  emit changed();
}

QString DevicesPanelFeed::note() const { return model_ ? q(model_->note()) : QString(); }
QString DevicesPanelFeed::outageNote() const {
  if (!model_ || !model_->keptSaves()) return {};
  // The note is matched against the whole sentence, so a note about anything else leaves the saves
  // unmentioned.
  if (model_->note() != account::DeviceSentences::couldNotLoadLine("Your devices", false)) return {};
  return q(*model_->keptSaves());
}
bool DevicesPanelFeed::working() const { return model_ && model_->working(); }

bool DevicesPanelFeed::noticeShown() const {
  if (!model_) return false;
  if (!model_->note().empty()) return true;
  return model_->working() && ControlPlane::rows(model_->devices(), thisDeviceID(*model_)).empty();
}

QVariantList DevicesPanelFeed::shelves() const {
  QVariantList out;
  if (!model_) return out;
  const auto id = thisDeviceID(*model_);
  // The time is read once, so that the activity lines of all shelves are measured from the same
  // instant.
  const auto at = now();
  const bool busy = model_->working();
  const auto rows = ControlPlane::rows(model_->devices(), id);
  if (!rows.empty()) {
    QVariantList tiles;
    QPointer<DevicesModel> model = model_;
    const OrgNaming orgName = [model](const std::string& org) {
      return model ? model->orgName(org) : std::string("another organization");
    };
    // Both vectors are filled in step, so values[i] describes devices[i]. Tiles become maps only
    // after markLookAlikes has run, because a map is a copy and would miss a later change to its
    // value.
    std::vector<DeviceTileValue> values;
    std::vector<ControlPlane::Device> devices;
    for (const auto& row : rows) {
      values.push_back(ownDeviceTile(row, busy, thisKind, at, orgName));
      devices.push_back(row.device);
    }
    markLookAlikes(values, devices);
    for (const auto& value : values) tiles << tileMap(value, {});
    out << QVariantMap{{"id", QStringLiteral("mine")},
                       {"title", QStringLiteral("Your devices")},
                       {"count", static_cast<int>(rows.size())},
                       {"team", false},
                       {"tiles", tiles}};
  }
  for (const auto& group : ControlPlane::teamGroups(model_->devices(), id, model_->orgs())) {
    QVariantList tiles;
    // Fresh vectors for each group mean that look-alikes are sought within one shelf, not across
    // organisations.
    std::vector<DeviceTileValue> values;
    std::vector<ControlPlane::Device> devices;
    for (const auto& row : group.rows) {
      values.push_back(teamDeviceTile(row.device, busy, at));
      devices.push_back(row.device);
    }
    markLookAlikes(values, devices);
    for (const auto& value : values) tiles << tileMap(value, group.org.id);
    const auto title = account::DeviceSentences::teamDevicesTitle(
        group.showsOrgName ? std::optional<std::string>(group.org.name) : std::nullopt);
    // The prefix keeps organisation shelves apart from the "mine" shelf: organisation o1 gives
    // "org:o1", and even one with the id "mine" would give "org:mine".
    out << QVariantMap{{"id", q("org:" + group.org.id)},
                       {"title", q(title)},
                       {"count", static_cast<int>(group.rows.size())},
                       {"team", true},
                       {"tiles", tiles}};
  }
  return out;
}

// A found device also proves that model_ was set, which is why the actions below use model_
// without testing it again.
std::optional<ControlPlane::Device> DevicesPanelFeed::find(const QString& deviceID) const {
  if (!model_) return std::nullopt;
  return model_->device(deviceID.toStdString());
}

void DevicesPanelFeed::ask(const DeviceQuestion& question, Safeguards::Work go) {
  if (!safeguards_) return;
  Safeguards::Question asked;
  asked.title = question.title();
  asked.cost = question.cost();
  asked.verb = question.verb;
  asked.name = question.name;
  // The scope ties the question to one device; spendRemoveFromOrg later compares the answer's
  // subject with the digest of the device id.
  asked.scope = question.deviceID;
  asked.go = std::move(go);
  safeguards_->ask(question.kind, question.action, std::move(asked));
}

void DevicesPanelFeed::signOut(const QString& deviceID) {
  const auto device = find(deviceID);
  if (!device) return;
  QPointer<DevicesModel> model = model_;
  ask(DeviceQuestion::signOutOwn(*device), [model, device = *device](const spine::SafeguardAnswer& answer) {
    if (model) model->signOutDevice(device, answer);
  });
}

void DevicesPanelFeed::remove(const QString& deviceID) {
  const auto device = find(deviceID);
  if (!device) return;
  // The question needs the row, not just the device, since the row knows whether this is the
  // computer in use. An id the model knows but that is not among the person's own rows, such as a
  // colleague's, asks nothing.
  for (const auto& row : ControlPlane::rows(model_->devices(), thisDeviceID(*model_))) {
    if (row.device.id != device->id) continue;
    QPointer<DevicesModel> model = model_;
    // Owed bytes count only for this device, and owedBytes may be unset; either way the question
    // is then asked with 0.
    const uint64_t owed = row.isThisDevice && model_->owedBytes ? model_->owedBytes() : 0;
    ask(DeviceQuestion::removeOwn(row, owed), [model, device = *device](const spine::SafeguardAnswer& answer) {
      if (model) model->revokeDevice(device, answer);
    });
    return;
  }
}

void DevicesPanelFeed::removeFromOrg(const QString& deviceID, const QString& orgID) {
  const auto device = find(deviceID);
  if (!device) return;
  QPointer<DevicesModel> model = model_;
  const std::string org = orgID.toStdString();
  // The organisation's name serves the wording of the question; its id is what the closure keeps
  // for the removal itself.
  ask(DeviceQuestion::removeOwnFromOrg(*device, model_->orgName(org)),
      [model, device = *device, org](const spine::SafeguardAnswer& answer) {
        // If the model has gone by the time the answer comes, the guarded pointer passes null and
        // the spending stops at its first check.
        spendRemoveFromOrg(model, device, org, answer);
      });
}

void DevicesPanelFeed::teamSignOut(const QString& deviceID) {
  const auto device = find(deviceID);
  if (!device) return;
  QPointer<DevicesModel> model = model_;
  ask(DeviceQuestion::signOutTeam(*device), [model, device = *device](const spine::SafeguardAnswer& answer) {
    if (model) model->signOutDevice(device, answer);
  });
}

// Differs from removeFromOrg only in the question asked; both answers go through the same spending
// checks.
void DevicesPanelFeed::teamRemove(const QString& deviceID, const QString& orgID) {
  const auto device = find(deviceID);
  if (!device) return;
  QPointer<DevicesModel> model = model_;
  const std::string org = orgID.toStdString();
  ask(DeviceQuestion::removeTeam(*device), [model, device = *device, org](const spine::SafeguardAnswer& answer) {
    spendRemoveFromOrg(model, device, org, answer);
  });
}

void DevicesPanelFeed::spendRemoveFromOrg(DevicesModel* model, const ControlPlane::Device& device,
                                          const std::string& orgID, const AnswerToken& answer) {
  // This comes first because the checks below dereference the action; a default-made answer has
  // none and ends here.
  if (!model || !answer.action) return;
  if (!spine::checkRemoveDeviceToken(*answer.action, answer.token, answer.subject)) return;
  // The removal's kind checks the token of any action under it; only the removal's own is owed here.
  if (*answer.action != spine::Safeguard::Action::removeMacFromOrg) {
    static const desktop::AppLogger log = desktop::appLogger("devices");
    log.error("%{public}s answer spent where %{public}s is owed; refused", spine::Safeguard::rawValue(*answer.action),
              spine::Safeguard::rawValue(spine::Safeguard::Action::removeMacFromOrg));
    return;
  }
  // The subject is a digest, so the device id is hashed before comparing. A genuine removal answer
  // about d-studio, spent on t-edit, passes the checks above and stops here.
  if (answer.subject != spine::sha256Prefix128(device.id)) {
    spine::reportForged(spine::Safeguard::Kind::RemoveMac, "answered about another device:", "removing a device",
                        *answer.action);
    return;
  }
  model->perform(DeviceActionKind::removeFromOrg(orgID), device, [](const std::string&) {});
}

QVariantList DevicesPanelFeed::tileMenu(const QVariantMap& tile, bool renameShown, const QJSValue& choose) const {
  // The closure keeps the bare pointer and runs after tileMenu has returned, so action must be a
  // string literal or otherwise outlive the menu.
  const auto chosen = [choose](const char* action) {
    return [choose, action]() mutable {
      if (choose.isCallable()) choose.call({QJSValue(QString::fromLatin1(action))});
    };
  };
  std::vector<MenuEntry> entries;
  // A key missing from the tile reads as false, so an incomplete map offers fewer entries rather
  // than failing.
  if (renameShown && tile.value("canRename").toBool()) {
    entries.push_back(MenuEntry::verb("rename", "Rename", "pencil", true, chosen("rename")));
  }
  if (tile.value("canSignOut").toBool()) {
    entries.push_back(
        MenuEntry::verb("signOut", "Sign out\u2026", "rectangle.portrait.and.arrow.right", true, chosen("signOut")));
  }
  if (tile.value("canRemove").toBool()) {
    entries.push_back(MenuEntry::divider("-1"));
    MenuEntry remove = MenuEntry::verb("remove", tile.value("removeTitle").toString().toStdString() + "\u2026",
                                       "minus.circle", true, chosen("remove"));
    remove.destructive = true;
    entries.push_back(std::move(remove));
  }
  return menuEntryList(tidy(std::move(entries)));
}

bool DevicesPanelFeed::validName(const QString& typed) const {
  // The value validDeviceName returns serves only as a yes or no here; save passes the text on as
  // it was typed.
  return ControlPlane::validDeviceName(typed.toStdString()).has_value();
}

// True means that the name was accepted and handed to the model, not that the rename has finished.
bool DevicesPanelFeed::save(const QString& deviceID, const QString& typed) {
  if (!model_ || !validName(typed)) return false;
  model_->renameThisDevice(deviceID.toStdString(), typed.toStdString());
  return true;
}

}  // namespace pelk::app::views

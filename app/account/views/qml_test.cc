// The account views' QML tests (qml_tests/tst_*.qml), headless, over real account models. The
// registration panel's reach theirs through `registration`: a model signed in at the gateway
// stand-in as a person in no organisation, the draft and the founding's state set as the model
// itself would set them, and the link held or taken down so that Set up really works or waits.
// The other views' reach theirs through `accounts`: a model whose gateway is the stand-in (so a
// sign-in opens its page) or held at the link (so nothing it sends gets an answer), put in each
// state and given each line as the model itself would, with waiting devices that have keys and
// codes of their own.
#include <QAccessible>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>
#include <string>
#include <vector>

#include "app/account/account_model.h"
#include "app/account/approval_code.h"
#include "app/account/testing/model_rig.h"
#include "app/account/testing/session_for.h"
#include "app/account/testing/waiting_device.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_AccountPlugin)

namespace {

using pelk::app::account::AccountHold;
using pelk::app::account::AccountModel;
using pelk::app::account::AccountState;
namespace Approvals = pelk::app::account::Approvals;
using pelk::app::account::FoundingSent;
using pelk::app::account::OrgKind;
using pelk::app::account::RegistrationCopy::NameRefusal;
using pelk::app::account::RegistrationDraft;
using pelk::app::account::testing::ModelRig;

class Registration : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* account READ account NOTIFY accountChanged)

 public:
  QObject* account() const { return model_.get(); }

  // A new device signed in as a new person allowed to found an organisation: registering.
  Q_INVOKABLE bool fresh() {
    if (!gateway_) {
      gateway_ = pelk::standin::Standin::start_in(dir_.path(), &why_);
      if (!gateway_) return false;
    }
    gateway_->clear_faults();
    gateway_->forget_requests();
    const std::string id = "id_p" + std::to_string(++people_);
    gateway_->add_person({id, id.substr(3) + "@example.test", std::string("Pat Doe"), {}, true, {}, {}});
    model_.reset();
    rigs_.push_back(std::make_unique<ModelRig>());
    model_ = rigs_.back()->make(gateway_->base());
    emit accountChanged();
    email_ = id.substr(3) + "@example.test";
    return rigs_.back()->signInAt(*model_, *gateway_, id) && model_->state().registering();
  }
  // The draft as the model keeps it; kind as the model's DraftKind.
  Q_INVOKABLE void draft(int kind, const QString& name, bool naming) {
    std::optional<OrgKind> k;
    if (kind == int(AccountModel::DraftKind::Personal)) k = OrgKind::personal;
    if (kind == int(AccountModel::DraftKind::Business)) k = OrgKind::business;
    model_->setDraft(RegistrationDraft{email_, k, name.toStdString(), naming});
  }
  Q_INVOKABLE void noDraft() { model_->setDraft(std::nullopt); }
  // What is known of the founding, as the model's Sent.
  Q_INVOKABLE void sent(int sent) {
    if (sent == int(AccountModel::Sent::Founded)) return model_->setSent(FoundingSent::founded);
    if (sent == int(AccountModel::Sent::Maybe)) return model_->setSent(FoundingSent::maybe);
    model_->setSent(std::nullopt);
  }
  // The gateway's refusal of the last name sent: "unknown", "length", or none for anything else.
  Q_INVOKABLE void refused(const QString& why) {
    if (why == QLatin1String("unknown")) return model_->setNameRefused(NameRefusal::unknown);
    if (why == QLatin1String("length")) return model_->setNameRefused(NameRefusal::length);
    model_->setNameRefused(std::nullopt);
  }
  // The founding request held on its way to the gateway until release, or the network down.
  Q_INVOKABLE void holdFounding() { rigs_.back()->link.holdAt("/v1/orgs"); }
  Q_INVOKABLE bool held() { return rigs_.back()->link.held(); }
  Q_INVOKABLE void release() { rigs_.back()->link.release(); }
  Q_INVOKABLE void networkDown(bool down) { rigs_.back()->link.setDown(down); }
  // How many foundings the stand-in received.
  Q_INVOKABLE int foundings() const {
    int n = 0;
    for (const auto& r : gateway_->requests("orgs")) n += r.method == "POST";
    return n;
  }
  Q_INVOKABLE QString stateName() const { return QString::fromUtf8(model_->state().name()); }
  // Runs the item's press action as a screen reader runs it, through its accessible interface;
  // false when it offers none.
  Q_INVOKABLE bool pressAccessibly(QObject* item) const {
    // As it is while assistive tools listen: the controls make their accessible parts.
    QAccessible::setActive(true);
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(item);
    QAccessibleActionInterface* actions = shown ? shown->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction())) return false;
    actions->doAction(QAccessibleActionInterface::pressAction());
    return true;
  }

 signals:
  void accountChanged();

 private:
  pelk::testing::TempDir dir_{"account-views"};
  std::string why_;
  std::unique_ptr<pelk::standin::Standin> gateway_;
  int people_ = 0;
  std::string email_;
  // Each model keeps its rig (the rig's link and keychain outlive it).
  std::vector<std::unique_ptr<ModelRig>> rigs_;
  std::unique_ptr<AccountModel> model_;
};

class Accounts : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* account READ account NOTIFY accountChanged)

 public:
  QObject* account() const { return model_.get(); }

  // A new model, signed out: with `served` its gateway is the stand-in, which answers; otherwise
  // its gateway is held at the link, so nothing it sends is answered.
  Q_INVOKABLE bool fresh(bool served) {
    model_.reset();
    devices_.clear();
    rigs_.push_back(std::make_unique<ModelRig>());
    std::string server = "https://gw.test";
    if (served) {
      if (!gateway_) gateway_ = pelk::standin::Standin::start_in(dir_.path(), &why_);
      if (!gateway_) return false;
      server = gateway_->base();
    } else {
      rigs_.back()->link.holdAt("gw.test");
    }
    model_ = rigs_.back()->make(server);
    emit accountChanged();
    return true;
  }
  // The states, as the model enters them.
  Q_INVOKABLE void signingIn() { model_->setState(AccountState{AccountState::SigningIn{}}); }
  Q_INVOKABLE void registering() {
    model_->setState(AccountState{AccountState::Registering{"dev-here"}});
    model_->setDraft(pelk::app::account::RegistrationDraft{"ana@example.test", std::nullopt, "", false});
  }
  // Waiting in one organisation (`role` there) with the code, or none for "".
  Q_INVOKABLE void waiting(const QString& code, const QString& role) {
    std::optional<std::string> shown;
    if (!code.isEmpty()) shown = code.toStdString();
    model_->setState(AccountState{AccountState::Waiting{"dev-here", {{"org-acme", "Acme", role.toStdString()}}, shown}});
  }
  // The standing read says nobody can approve this device: a dead end.
  Q_INVOKABLE void nobodyToApprove() {
    pelk::app::account::Standing standing;
    standing.orgs = {{"org-acme", "Acme", "member", "pending", {}, false}};
    model_->setStanding(standing);
  }
  Q_INVOKABLE void ranOut() { model_->setHold(AccountHold{AccountHold::SignInRanOut{}}); }
  Q_INVOKABLE void signedOut() { model_->setState(AccountState{AccountState::SignedOut{}}); }
  Q_INVOKABLE void signedIn(const QString& role) {
    model_->setState(AccountState{AccountState::Session{
        pelk::app::account::testing::sessionFor("https://gw.test", "tok", role.toStdString())}});
  }
  // The lines.
  Q_INVOKABLE void note(const QString& text) { model_->setNote(text.toStdString()); }
  Q_INVOKABLE void offline(const QString& text) {
    model_->setOffline(text.isEmpty() ? std::nullopt : std::optional<std::string>(text.toStdString()));
  }
  Q_INVOKABLE void checking(const QString& text) {
    model_->setChecking(text.isEmpty() ? std::nullopt : std::optional<std::string>(text.toStdString()));
  }
  Q_INVOKABLE void lastAccount(const QString& email) {
    model_->setLastAccount(email.isEmpty() ? std::nullopt : std::optional<std::string>(email.toStdString()));
  }
  Q_INVOKABLE void notInvited(const QString& email) { model_->rememberNotInvited(email.toStdString()); }

  // Waiting devices, with keys of their own. A device's e-mail decides whether it is Ana's own.
  Q_INVOKABLE QString addDevice(const QString& name, const QString& email) {
    devices_.push_back(pelk::app::account::testing::waitingDevice(static_cast<uint8_t>(devices_.size() + 1),
                                                                    name.toStdString(), email.toStdString()));
    return QString::fromStdString(devices_.back().id);
  }
  // One listed under a recipient name that is not its key's.
  Q_INVOKABLE QString addImpostor(const QString& name) {
    const QString id = addDevice(name, "bo@example.test");
    devices_.back().sealingPublic = pelk::app::account::testing::waitingDevice(200).sealingPublic;
    return id;
  }
  // The list as read, with the devices added so far (in that order), or those of `ids`.
  Q_INVOKABLE void listRead() { model_->applyPending(devices_, true); }
  Q_INVOKABLE void listReadOf(const QStringList& ids) {
    std::vector<Approvals::Pending> list;
    for (const QString& id : ids) {
      for (const auto& d : devices_) {
        if (d.id == id.toStdString()) list.push_back(d);
      }
    }
    model_->applyPending(list, true);
  }
  Q_INVOKABLE QString codeOf(const QString& id) const {
    for (const auto& d : devices_) {
      if (d.id == id.toStdString()) return QString::fromStdString(pelk::app::account::approvalCode(d.recipient, d.nonce));
    }
    return {};
  }
  Q_INVOKABLE void answered(const QString& name, const QString& id, const QString& sentence) {
    Approvals::Pending device;
    device.id = id.toStdString();
    device.name = name.toStdString();
    model_->recordResult(device, sentence.toStdString(), name.toStdString(), model_->generation());
  }
  Q_INVOKABLE QStringList resultIDs() const {
    QStringList ids;
    for (const auto& [id, sentence] : model_->results()) ids.append(QString::fromStdString(id));
    return ids;
  }

  // What the model did: its state, and the pages it opened in the browser (waited for).
  Q_INVOKABLE QString stateName() const { return QString::fromUtf8(model_->state().name()); }
  Q_INVOKABLE QString page(int count) {
    ModelRig& rig = *rigs_.back();
    if (!pelk::app::account::testing::spinUntil([&] { return rig.pagesOpened().size() >= static_cast<size_t>(count); })) {
      return {};
    }
    return QString::fromStdString(rig.pagesOpened()[static_cast<size_t>(count) - 1]);
  }
  Q_INVOKABLE int pages() { return static_cast<int>(rigs_.back()->pagesOpened().size()); }
  // The login hint of the count-th page (waited for), "" when it has none.
  Q_INVOKABLE QString hint(int count) {
    return QString::fromStdString(rigs_.back()->pageItem(static_cast<size_t>(count), "login_hint").value_or(""));
  }
  // The gateway calls that reached the link.
  Q_INVOKABLE int attempts() const { return rigs_.back()->link.attempts(); }

 signals:
  void accountChanged();

 private:
  pelk::testing::TempDir dir_{"account-panel"};
  std::string why_;
  std::unique_ptr<pelk::standin::Standin> gateway_;
  std::vector<Approvals::Pending> devices_;
  std::vector<std::unique_ptr<ModelRig>> rigs_;
  std::unique_ptr<AccountModel> model_;
};

class Setup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->rootContext()->setContextProperty(QStringLiteral("registration"), &registration_);
    engine->rootContext()->setContextProperty(QStringLiteral("accounts"), &accounts_);
  }

 private:
  Registration registration_;
  Accounts accounts_;
};

}  // namespace

QUICK_TEST_MAIN_WITH_SETUP(account_views_qml, Setup)
#include "qml_test.moc"

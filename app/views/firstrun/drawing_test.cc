// The first-run cards drawn in the room by pelk-render: each set (one card) at 1x and 2x, light
// and dark, and with hover, press and focus forced, without a QML error; the door and the who card
// (glass over the pitch room and over a still, keys, the chosen option's wash) match their golden
// images. The cards' values are an account model's, driven at the gateway stand-in into each
// card's state and written into the pictures' account.js before they draw: a computer waiting to
// join a team with the code the stand-in gave it, that wait approved, the not-invited sentence the
// exchange answered, the offline line of a sign-in with the network down, a newcomer registering,
// naming and founding, and the door a restarted model shows over the unfinished registration.
// Remake the goldens after an intended change of drawing with:
//   PELK_REMAKE_GOLDENS=1 ctest --test-dir build/asan -R firstrun_drawing_goldens
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include "app/account/account_model.h"
#include "app/account/testing/model_rig.h"
#include "app/design/testing/golden.h"
#include "app/design/testing/render_run.h"
#include "tools/gateway-standin/standin.h"

namespace {

namespace account = pelk::app::account;
using account::AccountModel;
using account::testing::ModelRig;
using account::testing::spinUntil;

QString js(const QString& text) {
  return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("t"), text}}).toJson(QJsonDocument::Compact))
      .mid(5)
      .chopped(1);
}
// An absent or empty line of the model is no line at all on a card.
QString jsOrNone(const QString& text) { return text.isEmpty() ? QStringLiteral("undefined") : js(text); }
QString js(const QVariantMap& map) {
  return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

// What each card is given, read off account models driven at a stand-in; empty when a step failed,
// with `why` saying which.
struct Recorded {
  QString lastAccount, sessionNote, signInOffline, notInvitedLine, waitingCode, approvedOrg;
  QVariantMap waiting;
  int whoKind = 0;
  QVariantMap nameWorking, nameFounded;
};

QString recordAtStandin(pelk::standin::Standin& gateway, Recorded& out) {
  gateway.add_person({"id_owner", "owner@example.test", std::string("Olu"), {}, {}, {}, {}});
  gateway.add_org("org-team", "Studio Nord");
  gateway.add_member("org-team", "id_owner", "owner");
  gateway.add_person({"id_ana", "ana.lima@studio-nord.example", std::string("Ana Lima"), {}, {}, {}, {}});
  gateway.add_member("org-team", "id_ana", "member");
  gateway.add_person({"id_bo", "bo@studio-nord.example", std::string("Bo Lima"), {}, true, {}, {}});

  // Joining the team: the wait with the stand-in's code, then its approval.
  {
    ModelRig rig;
    auto model = rig.make(gateway.base());
    if (!rig.signInAt(*model, gateway, "id_ana") || !model->state().waiting()) return "Ana did not come to wait";
    if (!spinUntil([&] { return model->standing().has_value() && !model->codeText().isEmpty(); }))
      return "the wait never read its standing and code";
    out.waiting = model->waitingCard();
    // The card is given the code the wait carries; it groups it itself.
    out.waitingCode = QString::fromStdString(model->state().waiting()->code.value_or(""));
    gateway.approve_device(model->state().waiting()->deviceID, "org-team");
    model->runPasses();
    if (!spinUntil([&] { return model->state().session() != nullptr; })) return "the approval never signed Ana in";
    out.approvedOrg = model->organizationText();
  }
  // Signing in with the network down: the browser card's offline line.
  {
    ModelRig rig;
    auto model = rig.make(gateway.base());
    model->signIn(std::nullopt);
    const std::string url = rig.callbackFor(gateway, 1, "id_ana");
    if (url.empty()) return "no sign-in page opened";
    rig.link.setDown(true);
    model->handleCallback(url);
    if (!spinUntil([&] { return !model->offlineText().isEmpty(); })) return "no offline line while the network is down";
    if (!model->state().signingIn()) return "the sign-in did not wait for the network";
    out.signInOffline = model->offlineText();
    rig.link.setDown(false);
    if (!spinUntil([&] { return !model->state().signingIn(); })) return "the sign-in never ended";
  }
  // Refused at the exchange as not invited.
  {
    ModelRig rig;
    auto model = rig.make(gateway.base());
    gateway.set_fault("auth/exchange", {pelk::standin::Fault::Kind::Status, 1, "",
                                        R"({"reason":"not_invited","email":"jo@elsewhere.example"})", 403});
    rig.signInAt(*model, gateway, "id_ana");
    gateway.clear_faults();
    out.notInvitedLine = model->notInvitedLineText();
    if (out.notInvitedLine.isEmpty()) return "no not-invited sentence";
  }
  // A newcomer registering: the who card with business chosen, the name card while Set up waits
  // on the network and once founded with the sign-in into it stopped; a model started again over
  // the unfinished registration shows the door with the account and its note.
  {
    ModelRig rig;
    auto model = rig.make(gateway.base());
    if (!rig.signInAt(*model, gateway, "id_bo") || !model->state().registering()) return "Bo did not come to register";
    model->chooseKind(AccountModel::DraftKind::Business);
    out.whoKind = int(model->draftKind());
    {
      auto restarted = rig.make(gateway.base());
      if (!restarted->state().signedOut()) return "a restart over the registration is not signed out";
      out.lastAccount = restarted->lastAccountText();
      out.sessionNote = restarted->noteText();
    }
    model->continueRegistration();
    model->setOrganizationName(std::string("Studio Nord"));
    rig.link.holdAt("/v1/orgs");
    model->setUp();
    if (!spinUntil([&] { return rig.link.held(); })) return "Set up never reached the network";
    const auto name = [&] {
      QVariantMap m{{"kind", int(model->draftKind())}, {"name", model->draftName()}, {"working", model->working()},
                    {"founded", model->sentCase() == AccountModel::Sent::Founded}};
      if (!model->offlineText().isEmpty()) m.insert("offline", model->offlineText());
      if (!model->nameRefusalLine().isEmpty()) m.insert("refusal", model->nameRefusalLine());
      if (!model->noteText().isEmpty()) m.insert("note", model->noteText());
      return m;
    };
    out.nameWorking = name();
    // Founded, and the sign-in into it stopped: the name card's founded state with its note.
    gateway.set_fault("devices/{id}/challenge", {pelk::standin::Fault::Kind::Status, 1, "", "{}", 500});
    rig.link.release();
    if (!spinUntil([&] { return !model->working(); })) return "Set up never ended";
    if (model->sentCase() != AccountModel::Sent::Founded) return "Set up did not found the organisation";
    out.nameFounded = name();
  }
  return {};
}

QString accountScript(const QString& still, const Recorded& r) {
  // The model publishes an absent line as an empty text; a card is given no line at all.
  QVariantMap copy;
  for (const char* key : {"title", "why", "how", "lost", "footer", "showCode", "deadEnd"}) {
    const QVariant value = r.waiting.value(QLatin1String(key));
    if (value.typeId() != QMetaType::QString || !value.toString().isEmpty()) copy.insert(QLatin1String(key), value);
  }
  QVariantMap waiting{{"copy", copy}, {"code", r.waitingCode}};
  if (!r.waiting.value("joining").toString().isEmpty()) waiting.insert("joining", r.waiting.value("joining"));
  const QStringList lines{
      QStringLiteral(".pragma library"),
      QStringLiteral("// Written by the first run's drawing test from account models at the gateway stand-in."),
      QStringLiteral("var still = ") + js(still),
      QStringLiteral("var lastAccount = ") + jsOrNone(r.lastAccount),
      QStringLiteral("var sessionNote = ") + jsOrNone(r.sessionNote),
      QStringLiteral("var signInOffline = ") + jsOrNone(r.signInOffline),
      QStringLiteral("var notInvitedLine = ") + js(r.notInvitedLine),
      QStringLiteral("var waiting = ") + js(waiting),
      QStringLiteral("var approvedOrg = ") + js(r.approvedOrg),
      QStringLiteral("var whoKind = %1").arg(r.whoKind),
      QStringLiteral("var nameWorking = ") + js(r.nameWorking),
      QStringLiteral("var nameFounded = ") + js(r.nameFounded),
  };
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// A still to stand for the film's: bands of warm and cold colour, so glass over it shows whether
// the card stays readable over a busy picture.
bool writeStill(const QString& path) {
  QImage image(960, 540, QImage::Format_RGB32);
  QPainter p(&image);
  const QColor bands[] = {QColor(52, 40, 34), QColor(120, 86, 60), QColor(30, 52, 70), QColor(200, 170, 120)};
  for (int i = 0; i < 12; ++i) p.fillRect(i * 80, 0, 80, 540, bands[i % 4]);
  p.end();
  return image.save(path, "PNG");
}

const char* const kSets[] = {"door",          "browser",          "not_invited",           "waiting",
                             "approved",      "who",              "who_none",              "name_working",
                             "name_founded",  "storage",          "storage_unreadable",    "storage_offline_files",
                             "all_set",       "all_set_no_drive", "joined_loading",        "joined_member",
                             "joined_guest",  "joined_offline",   "joined_withdrawn"};

}  // namespace

class FirstRunDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString views_;

  QString viewPath(const QString& set) const { return views_ + QLatin1Char('/') + set + QStringLiteral(".qml"); }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    account::testing::guiApp();
    Recorded recorded;
    {
      std::string why;
      QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("gateway"))));
      auto gateway = pelk::standin::Standin::start_in(dir_.filePath(QStringLiteral("gateway")).toStdString(), &why);
      QVERIFY2(gateway, why.c_str());
      const QString failed = recordAtStandin(*gateway, recorded);
      QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    // What the cards are given is the model's own: a code to show, a founded name card.
    QVERIFY(recorded.waiting.value(QStringLiteral("showCode")).toBool());
    QVERIFY(!recorded.waitingCode.isEmpty());
    QVERIFY(recorded.nameWorking.value(QStringLiteral("working")).toBool());
    QVERIFY(recorded.nameFounded.value(QStringLiteral("founded")).toBool());

    views_ = dir_.filePath(QStringLiteral("views"));
    QVERIFY(QDir().mkpath(views_ + QStringLiteral("/recorded")));
    const QDir source(QStringLiteral(PELK_FIRSTRUN_VIEWS));
    for (const QString& name : source.entryList({QStringLiteral("*.qml")}, QDir::Files)) {
      QVERIFY(QFile::copy(source.filePath(name), views_ + QLatin1Char('/') + name));
    }
    const QString still = views_ + QStringLiteral("/recorded/still.png");
    QVERIFY(writeStill(still));
    QFile script(views_ + QStringLiteral("/recorded/account.js"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(accountScript(QUrl::fromLocalFile(still).toString(), recorded).toUtf8());
  }

  // Glass over the pitch room and over a still, the door's keys and the chosen option's wash: where
  // a change of blocks or tokens shows first. Their values hold no code or date of the run.
  void imagesMatchTheirGoldens_data() {
    QTest::addColumn<QString>("set");
    QTest::newRow("door") << "door";
    QTest::newRow("who") << "who";
  }
  void imagesMatchTheirGoldens() {
    QFETCH(QString, set);
    // Drawn with reduce motion: the appearances are switched live within a run, and a key's fill
    // would otherwise stay on its fade's first frame while motion is held still.
    const auto ways = pelk::design::testing::everyScaleAndAppearance(QStringLiteral("900x860"));
    const QStringList notDrawn = pelk::design::testing::renderWaysStill(
        QStringLiteral(PELK_RENDER_PROGRAM), viewPath(set), dir_.path(), ways,
        {QStringLiteral("--set"), QStringLiteral("reduceMotion=true")});
    QVERIFY2(notDrawn.isEmpty(), qPrintable(notDrawn.join(QStringLiteral(", "))));
    for (const auto& way : ways) {
      const QString why = pelk::design::testing::compareWithGolden(
          pelk::design::testing::wayPicture(dir_.path(), way),
          QStringLiteral(PELK_FIRSTRUN_GOLDENS "/%1_%2_%3x.png").arg(set, way.appearance, way.scale));
      QVERIFY2(why.isEmpty(), qPrintable(way.name + QStringLiteral(": ") + why));
    }
  }

  void everyWayDraws_data() {
    QTest::addColumn<QString>("set");
    for (const char* set : kSets) QTest::newRow(set) << QString::fromLatin1(set);
  }
  void everyWayDraws() {
    QFETCH(QString, set);
    const QString out = dir_.filePath(QStringLiteral("out.png"));
    QList<pelk::design::testing::RenderWay> ways = pelk::design::testing::everyScaleAndAppearance(QStringLiteral("900x860"));
    for (const char* shown : {"Hover", "Pressed", "Focused"}) {
      for (const char* appearance : {"light", "dark"}) {
        ways.append({QStringLiteral("%1 %2").arg(QLatin1String(shown), QLatin1String(appearance)),
                     {QStringLiteral("--size"), QStringLiteral("900x860"), QStringLiteral("--appearance"),
                      QLatin1String(appearance), QStringLiteral("--set"),
                      QStringLiteral("interactionShown=") + QLatin1String(shown)}});
      }
    }
    for (const auto& way : ways) {
      QVERIFY2(pelk::design::testing::renderStill(QStringLiteral(PELK_RENDER_PROGRAM), viewPath(set), out, way.options),
               qPrintable(way.name));
      QImage drawn(out);
      QVERIFY2(!drawn.isNull(), qPrintable(way.name));
    }
  }
};

QTEST_GUILESS_MAIN(FirstRunDrawingTest)
#include "drawing_test.moc"

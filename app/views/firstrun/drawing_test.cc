// The first-run cards drawn in the room by pelk-render: each set (one card) at 1x and 2x, light
// and dark, and with hover, press and focus forced, without a QML error. The cards' values come
// from the account's own functions, written into the pictures' account.js before they draw: the
// waiting copy of a computer joining a team, its code as the account shows it, the not-invited
// sentence, the offline line and the founding texts. One picture also draws over a still, so the
// glass is seen over a picture as well as over the plain pitch room.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include "app/account/account_rules.h"
#include "app/account/account_view_texts.h"
#include "app/account/devices_sender.h"
#include "app/account/standing.h"
#include "app/account/waiting_copy.h"
#include "app/design/testing/render_run.h"

namespace {

namespace account = pelk::app::account;

// A text as a JavaScript string literal.
QString js(const std::string& text) {
  QString out = QStringLiteral("\"");
  for (QChar c : QString::fromStdString(text)) {
    if (c == QLatin1Char('"') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
    out += c;
  }
  return out + QLatin1Char('"');
}
QString js(const std::optional<std::string>& text) { return text ? js(*text) : QStringLiteral("undefined"); }

QString accountScript(const QString& still) {
  account::Standing::Org team;
  team.id = "org-team";
  team.name = "Studio Nord";
  team.state = "pending";
  team.teamApprovers = true;
  const std::vector<account::Standing::Org> orgs{team};
  const account::WaitingCopy copy = account::WaitingCopy::make(orgs);
  const std::string offline = account::DevicesSender::waitingNote("finish signing you in");
  QStringList lines{
      QStringLiteral(".pragma library"),
      QStringLiteral("// Written by the first run's drawing test from the account's functions."),
      QStringLiteral("var still = ") + js(still.toStdString()),
      QStringLiteral("var lastAccount = \"ana.lima@studio-nord.example\""),
      QStringLiteral("var sessionNote = ") + js(account::AccountRules::finishSettingUpNote("ana.lima@studio-nord.example")),
      QStringLiteral("var signInOffline = ") + js(offline),
      QStringLiteral("var notInvitedLine = ") + js(account::AccountRules::notInvitedLine("jo@elsewhere.example")),
      QStringLiteral("var waiting = { copy: { title: %1, why: %2, how: %3, lost: %4, footer: %5, showCode: %6, "
                     "deadEnd: %7 }, code: %8, joining: %9, line: undefined }")
          .arg(js(copy.title), js(copy.why), js(copy.how), js(copy.lost), js(copy.footer),
               copy.showCode ? QStringLiteral("true") : QStringLiteral("false"),
               copy.deadEnd ? QStringLiteral("true") : QStringLiteral("false"), js(account::shownApprovalCode("7K2Q9D")),
               js(account::joiningHeadline(orgs))),
      QStringLiteral("var approvedOrg = \"Studio Nord\""),
      QStringLiteral("var whoKind = 2"),
      QStringLiteral("var nameWorking = { kind: 2, name: \"Studio Nord\", working: true }"),
      QStringLiteral("var nameFounded = { kind: 2, name: \"Studio Nord\", founded: true }"),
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

const char* const kSets[] = {"door", "browser", "not_invited", "waiting", "approved", "who", "who_none",
                             "name_working", "name_founded"};

}  // namespace

class FirstRunDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString views_;

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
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
    script.write(accountScript(QUrl::fromLocalFile(still).toString()).toUtf8());
  }

  void everyWayDraws_data() {
    QTest::addColumn<QString>("view");
    for (const char* set : kSets) QTest::newRow(set) << QString::fromLatin1(set) + QStringLiteral(".qml");
  }
  void everyWayDraws() {
    QFETCH(QString, view);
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
      QVERIFY2(pelk::design::testing::renderStill(QStringLiteral(PELK_RENDER_PROGRAM), views_ + QLatin1Char('/') + view, out,
                                                  way.options),
               qPrintable(way.name));
      QImage drawn(out);
      QVERIFY2(!drawn.isNull(), qPrintable(way.name));
    }
  }
};

QTEST_GUILESS_MAIN(FirstRunDrawingTest)
#include "drawing_test.moc"

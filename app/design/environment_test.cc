/*
 * Checks how environment values resolve in a small QML tree, and how the desktop portal's raw
 * values are read. Each test starts from a fresh tree and an Appearance put back to its defaults,
 * then changes the application, the system or a subtree and reads the result through Environment.
 * Colours are compared as numbers and palettes as pointers, so a palette rebuilt on a switch would
 * fail.
 */
#include "environment.h"

#include <QDBusVariant>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <memory>

#include "appearance.h"
#include "palette.h"
#include "portal_appearance.h"

// The inline QML below imports Pelk.Design, which is linked in statically and has to be registered
// here.
Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)

namespace pelk::design {
namespace {

// `plain` is found by position, as the third child, so an item added before it would change what
// plainBg reads. The other lookups go by objectName.
constexpr char kTree[] = R"(
import QtQuick
import Pelk.Design
Item {
  Item {
    objectName: "darkSubtree"
    Environment.appearance: Environment.Dark
    Environment.reduceTransparency: true
    Item { objectName: "insideDark"; Environment.reduceTransparency: false }
  }
  Item {
    objectName: "lightSubtree"
    Environment.appearance: Environment.Light
    Environment.glassStill: true
    Environment.interactionShown: Environment.Pressed
  }
  Item { objectName: "plain" }
  property color plainBg: plain.Environment.palette.bg
  property Item plain: children[2]
}
)";

// Reads the red channel alone, which is enough for the greys compared here.
double grey(const QColor& c) { return c.redF(); }

}  // namespace

class EnvironmentTest : public QObject {
  Q_OBJECT

  QQmlEngine engine_;
  // Declared after engine_, so the tree is destroyed before the engine that made it.
  std::unique_ptr<QObject> root_;

  // Searches by QObject parent, which setParentItem() leaves as it was, so an item is still found
  // after it moves in the visual tree.
  QQuickItem* item(const char* name) { return root_->findChild<QQuickItem*>(QLatin1String(name)); }
  Environment* env(const char* name) { return Environment::of(item(name)); }
  QColor colour(const char* name, const char* token) {
    return env(name)->palette()->value(QLatin1String(token)).value<QColor>();
  }

 private slots:
  // Appearance lives as long as the process, so what one test set would otherwise carry over into
  // the next.
  void init() {
    Appearance::instance()->apply(Appearance::System);
    Appearance::instance()->setSystemDark(std::nullopt);
    Appearance::instance()->setSystemContrast(false);
    QQmlComponent component(&engine_);
    component.setData(kTree, QUrl());
    root_.reset(component.create());
    QVERIFY2(root_, qPrintable(component.errorString()));
  }

  void pairsResolveByTheFirstAppearanceThatDecides() {
    struct Case {
      const char* item;
      Appearance::Choice applied;
      std::optional<bool> system;
      double bg;
    };
    // The two greys are 250/255 = 0.9804 and 8/255 = 0.0314. The tolerance of 1e-4 is far below
    // one channel step (about 0.0039), so a colour off by a single step fails.
    const Case cases[] = {
        {"plain", Appearance::System, std::nullopt, 0.9804},  // nothing decides: light
        {"plain", Appearance::System, true, 0.0314},          // the system's dark
        {"plain", Appearance::Light, true, 0.9804},           // the setting "light" over a dark system
        {"plain", Appearance::Dark, false, 0.0314},
        {"darkSubtree", Appearance::Light, false, 0.0314},   // a subtree's own appearance wins
        {"insideDark", Appearance::Light, false, 0.0314},    // and its descendants inherit it
        {"lightSubtree", Appearance::Dark, true, 0.9804},
    };
    for (const Case& c : cases) {
      Appearance::instance()->apply(c.applied);
      Appearance::instance()->setSystemDark(c.system);
      QVERIFY2(std::abs(grey(colour(c.item, "bg")) - c.bg) < 1e-4, c.item);
    }
    // The last case left Dark applied, so the binding made with the tree must have followed
    // without being read in between.
    QVERIFY(std::abs(grey(root_->property("plainBg").value<QColor>()) - 0.0314) < 1e-4);
  }

  void aSwitchPicksTheOtherMemberAndRebuildsNoToken() {
    QQmlPropertyMap* light = env("plain")->palette();
    // insideDark stays dark throughout, yet it is signalled: the change comes down from the top of
    // the tree through every environment on the way.
    QSignalSpy changed(env("insideDark"), &Environment::changed);
    QSignalSpy plainChanged(env("plain"), &Environment::changed);
    Appearance::instance()->apply(Appearance::Dark);
    QVERIFY(plainChanged.count() >= 1);
    QVERIFY(changed.count() >= 1);
    QQmlPropertyMap* dark = env("plain")->palette();
    QVERIFY(dark != light);
    Appearance::instance()->apply(Appearance::Light);
    // Pointer equality: going back to light must give the very map seen before the switch.
    QCOMPARE(env("plain")->palette(), light);
    QCOMPARE(env("darkSubtree")->palette(), dark);

    // Fixed colours are the same in both maps; overlayGround goes from clear to 0.48.
    QCOMPARE(Palette::light()->value("activityInUse"), Palette::dark()->value("activityInUse"));
    QCOMPARE(Palette::light()->value("overlayGround").value<QColor>().alphaF(), 0.0f);
    // The alpha has to keep more than 8 bits: 122/255 would read 0.4784 and miss the tolerance.
    QVERIFY(std::abs(Palette::dark()->value("overlayGround").value<QColor>().alphaF() - 0.48) < 1e-4);
    // Adding or removing a token changes this count.
    QCOMPARE(Palette::light()->count(), 117);
    // Views cannot change a token.
    QQmlComponent write(&engine_);
    write.setData("import QtQuick\nimport Pelk.Design\nItem { Component.onCompleted: Environment.palette.ink = 'red' }",
                  QUrl());
    // create() runs onCompleted, so the write has been tried by the time ink is read. Light is
    // still applied, so it aims at the light map; red would read 1.0, not 23/255 = 0.0902.
    std::unique_ptr<QObject> writer(write.create());
    QVERIFY(std::abs(grey(Palette::light()->value("ink").value<QColor>()) - 0.0902) < 1e-4);
  }

  void valuesAreInheritedAndOffUnlessSet() {
    QCOMPARE(env("plain")->reduceTransparency(), false);
    QCOMPARE(env("plain")->increaseContrast(), false);
    QCOMPARE(env("plain")->reduceMotion(), false);
    QCOMPARE(env("plain")->glassStill(), false);
    QCOMPARE(env("plain")->interactionShown(), Environment::NoInteraction);
    QCOMPARE(env("plain")->settleShown(), Environment::NoFrame);
    QCOMPARE(env("darkSubtree")->reduceTransparency(), true);
    QCOMPARE(env("insideDark")->reduceTransparency(), false);
    QCOMPARE(env("lightSubtree")->glassStill(), true);
    QCOMPARE(env("lightSubtree")->interactionShown(), Environment::Pressed);

    // Moving an item moves its inheritance with it.
    QQuickItem* moved = item("insideDark");
    QCOMPARE(env("insideDark")->dark(), true);
    // parentChanged relinks the environment within this call, so the checks below need no event
    // loop.
    moved->setParentItem(item("lightSubtree"));
    QCOMPARE(env("insideDark")->inheritsFrom(), env("lightSubtree"));
    QCOMPARE(env("insideDark")->dark(), false);
    QCOMPARE(env("insideDark")->glassStill(), true);
    QCOMPARE(env("insideDark")->reduceTransparency(), false);  // its own value stays

    // With its own false gone, the walk goes on to lightSubtree and finds the true set there next.
    env("insideDark")->resetReduceTransparency();
    env("lightSubtree")->setReduceTransparency(true);
    QCOMPARE(env("insideDark")->reduceTransparency(), true);
  }

  void thePortalsColorSchemeReadsOneAsDark() {
    QCOMPARE(PortalAppearance::darkFromColorScheme(QVariant(uint(1))), std::optional<bool>(true));
    QCOMPARE(PortalAppearance::darkFromColorScheme(QVariant(uint(0))), std::optional<bool>(false));
    QCOMPARE(PortalAppearance::darkFromColorScheme(QVariant(uint(2))), std::optional<bool>(false));
    // The number sits inside two nested D-Bus variants, and both have to be unwrapped.
    const QVariant wrapped = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(uint(1))))));
    QCOMPARE(PortalAppearance::darkFromColorScheme(wrapped), std::optional<bool>(true));
    // A value of another type gives none, not false, so it does not count as a report of light.
    QCOMPARE(PortalAppearance::darkFromColorScheme(QVariant(QStringLiteral("dark"))), std::nullopt);
  }

  void thePortalsContrastReadsOneAsHigher() {
    QCOMPARE(PortalAppearance::highFromContrast(QVariant(uint(1))), std::optional<bool>(true));
    QCOMPARE(PortalAppearance::highFromContrast(QVariant(uint(0))), std::optional<bool>(false));
    const QVariant wrapped = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(uint(1))))));
    QCOMPARE(PortalAppearance::highFromContrast(wrapped), std::optional<bool>(true));
    QCOMPARE(PortalAppearance::highFromContrast(QVariant(QStringLiteral("high"))), std::nullopt);
  }

  void theDesktopsContrastHoldsWhereNoSubtreeSetsItsOwn() {
    QSignalSpy changed(env("insideDark"), &Environment::changed);
    Appearance::instance()->setSystemContrast(true);
    QVERIFY(changed.count() >= 1);  // views redraw when the desktop's setting changes
    QCOMPARE(env("plain")->increaseContrast(), true);
    QCOMPARE(env("insideDark")->increaseContrast(), true);
    // Set halfway up the tree: insideDark inherits this false before the desktop's value is asked,
    // while plain, outside the subtree, still gets the desktop's.
    env("darkSubtree")->setIncreaseContrast(false);
    QCOMPARE(env("insideDark")->increaseContrast(), false);  // a subtree's own value wins
    QCOMPARE(env("plain")->increaseContrast(), true);
    // The other accessibility settings are not the desktop's.
    QCOMPARE(env("plain")->reduceMotion(), false);
    QCOMPARE(env("plain")->reduceTransparency(), false);
    // Nothing was stored in plain, so its value falls back together with the desktop's.
    Appearance::instance()->setSystemContrast(false);
    QCOMPARE(env("plain")->increaseContrast(), false);
  }
};

}  // namespace pelk::design

QTEST_MAIN(pelk::design::EnvironmentTest)
#include "environment_test.moc"

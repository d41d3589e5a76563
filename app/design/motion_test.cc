/*
 * Checks easing curves, spring positions and run lengths against independent calculations. Two
 * helpers act as oracles: one solves a Bezier by bisection, the other integrates the spring's
 * equation of motion numerically. The earlier slots compare the functions under test with them
 * directly. The later ones play tokens through real QVariantAnimation objects, whose time moves as
 * the test advances a manual driver.
 */
#include "motion.h"

#include <QGuiApplication>
#include <QVariantAnimation>
#include <QtTest>
#include <cmath>
#include <numbers>

#include "app/design/testing/manual_animation_driver.h"
#include "app/design/tokens/tokens.h"

namespace pelk::design {
namespace {

// The Bezier's y at the x that equals `progress` (x is monotone for control x in [0, 1]).
double bezierAt(const MotionToken& t, double progress) {
  // The end points are 0 and 1, so the first term vanishes and the last is just s cubed; a and b
  // are the control values. With a = 0, b = 1, s = 0.5 it gives 0.375 + 0.125 = 0.5.
  auto axis = [](double a, double b, double s) { return 3 * (1 - s) * (1 - s) * s * a + 3 * (1 - s) * s * s * b + s * s * s; };
  double lo = 0, hi = 1;
  // Each pass halves the bracket around the wanted x; 100 passes take it down to double precision,
  // well inside the 1e-9 the curve test allows.
  for (int i = 0; i < 100; ++i) {
    const double mid = (lo + hi) / 2;
    (axis(t.x1, t.x2, mid) < progress ? lo : hi) = mid;
  }
  return axis(t.y1, t.y2, (lo + hi) / 2);
}

// The spring's equation x'' = w0^2 (1 - x) - 2 z w0 x', integrated with small RK4 steps: an oracle
// that shares no formula with the closed form under test.
double integratedSpring(double response, double damping, double seconds) {
  const double w0 = 2 * std::numbers::pi / response;
  double x = 0, v = 0;
  // Steps of about 10 microseconds, so 0.35 s takes some 35000; the floor of 1 avoids dividing by
  // zero for very short times.
  const int steps = std::max(1, int(seconds / 1e-5));
  const double h = seconds / steps;
  auto acc = [&](double px, double pv) { return w0 * w0 * (1 - px) - 2 * damping * w0 * pv; };
  for (int i = 0; i < steps; ++i) {
    const double k1x = v, k1v = acc(x, v);
    const double k2x = v + h / 2 * k1v, k2v = acc(x + h / 2 * k1x, v + h / 2 * k1v);
    const double k3x = v + h / 2 * k2v, k3v = acc(x + h / 2 * k2x, v + h / 2 * k2v);
    const double k4x = v + h * k3v, k4v = acc(x + h * k3x, v + h * k3v);
    x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
    v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
  }
  return x;
}

}  // namespace

class MotionTest : public QObject {
  Q_OBJECT

 private slots:
  void curvesFollowTheirBezier() {
    for (const MotionToken& t : motionTokens()) {
      if (t.kind != MotionKind::curve) continue;
      const QEasingCurve e = easingFor(t);
      for (double p : {0.0, 0.05, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0}) {
        QVERIFY2(std::abs(e.valueForProgress(p) - bezierAt(t, p)) < 1e-9,
                 qPrintable(QStringLiteral("%1 at %2").arg(QLatin1String(t.name.data(), t.name.size())).arg(p)));
      }
      QCOMPARE(durationMs(t), int(std::lround(t.seconds * 1000)));
    }
    QCOMPARE(durationMs(*findMotion("motionPressSink")), 80);
    QCOMPARE(durationMs(*findMotion("motionSettleIn")), 560);
  }

  // Its second control point lies below the axis, so the curve first pulls back below its start.
  void codeRejectDipsBelowItsStart() {
    const QEasingCurve e = easingFor(*findMotion("motionCodeReject"));
    double lowest = 1;
    for (int i = 0; i <= 100; ++i) lowest = std::min(lowest, e.valueForProgress(i / 100.0));
    QVERIFY(lowest < 0);
    QCOMPARE(e.valueForProgress(1.0), 1.0);
  }

  void springsMatchTheirEquationAndSettleWithinTheBand() {
    for (const MotionToken& t : motionTokens()) {
      if (t.kind != MotionKind::spring) continue;
      const QString name = QString::fromLatin1(t.name.data(), qsizetype(t.name.size()));
      for (double s : {0.02, 0.1, 0.2, 0.35, 0.6}) {
        QVERIFY2(std::abs(springPosition(t.response, t.damping, s) - integratedSpring(t.response, t.damping, s)) < 1e-6,
                 qPrintable(name));
      }
      const double settle = springSettleSeconds(t.response, t.damping);
      // One probe still outside the band is enough, so the reported time may be late by up to
      // about 0.2 ms.
      QVERIFY2(std::abs(1 - springPosition(t.response, t.damping, settle - 1e-4)) >= 0.001 ||
                   std::abs(1 - springPosition(t.response, t.damping, settle - 2e-4)) >= 0.001,
               qPrintable(name + " settles later than it says"));
      // An underdamped spring can swing through the band and out again, so three more response
      // times are walked in 0.1 ms steps.
      for (double s = settle; s < settle + 3 * t.response; s += 1e-4) {
        QVERIFY2(std::abs(1 - springPosition(t.response, t.damping, s)) < 0.001, qPrintable(name + " leaves the band"));
      }
      const QEasingCurve e = easingFor(t);
      QCOMPARE(durationMs(t), int(std::ceil(settle * 1000)));
      QCOMPARE(e.valueForProgress(0.0), 0.0);
      QCOMPARE(e.valueForProgress(1.0), 1.0);
      // Half the progress is half the rounded-up run, not half the raw settle time: dividing by
      // 2000 turns milliseconds into seconds and halves them, so a 500 ms run is read at 0.25 s.
      QVERIFY(std::abs(e.valueForProgress(0.5) - springPosition(t.response, t.damping, durationMs(t) / 2000.0)) < 1e-12);
    }
    // Below 1 the spring overshoots; at 1 it never passes its end.
    double highest = 0;
    // With damping 0.62 the first peak comes near 0.35 s at about 1.08, so the one-second scan
    // passes over it.
    for (double s = 0; s < 1; s += 1e-3) highest = std::max(highest, springPosition(0.55, 0.62, s));
    QVERIFY(highest > 1.05);
    for (double s = 0; s < 1; s += 1e-3) QVERIFY(springPosition(0.28, 1, s) <= 1);
  }

  // Qt's own animations, moved by the test's clock, follow the closed forms.
  void animationsThroughTheDriverFollowTheClosedForms() {
    testing::ManualAnimationDriver driver;
    for (const char* name : {"motionModalIn", "motionCelebrate", "micro", "motionSettleIn"}) {
      const MotionToken& t = *findMotion(name);
      QVariantAnimation anim;
      anim.setStartValue(0.0);
      anim.setEndValue(1.0);
      anim.setEasingCurve(easingFor(t));
      anim.setDuration(durationMs(t));
      anim.start();
      const int total = durationMs(t);
      int ticks = 0;
      while (anim.state() == QAbstractAnimation::Running && ticks++ < 1000) {
        driver.advanceBy(16);
        // A finished animation holds exactly 1, while a spring's closed form may still be almost
        // 0.001 away, more than the 1e-4 allowed below; the end is checked after the loop instead.
        if (anim.state() != QAbstractAnimation::Running) break;
        const double at = anim.currentTime() / 1000.0;
        const double expected = t.kind == MotionKind::spring ? springPosition(t.response, t.damping, at)
                                                             : bezierAt(t, at / t.seconds);
        QVERIFY2(std::abs(anim.currentValue().toDouble() - expected) < 1e-4, name);
      }
      QCOMPARE(anim.state(), QAbstractAnimation::Stopped);
      QCOMPARE(anim.currentValue().toDouble(), 1.0);
      // Catches an animation that jumps to its end: a 560 ms run must take at least 35 ticks of 16
      // ms.
      QVERIFY2(ticks >= total / 16, name);
    }
  }

  // A duration of 0 makes the change at once: no tick is needed to reach the end.
  void zeroSecondTokensChangeAtOnce() {
    testing::ManualAnimationDriver driver;
    for (const char* name : {"motionFocusRingDuration", "motionCounterTickDuration", "motionDropTargetDuration"}) {
      QCOMPARE(durationMs(*findMotion(name)), 0);
      QVariantAnimation anim;
      anim.setStartValue(0.0);
      anim.setEndValue(1.0);
      anim.setDuration(durationMs(*findMotion(name)));
      anim.start();
      QCOMPARE(anim.state(), QAbstractAnimation::Stopped);
      QCOMPARE(anim.currentValue().toDouble(), 1.0);
    }
    QCOMPARE(durationMs(*findMotion("motionLiveSheenDuration")), 1800);
  }
};

}  // namespace pelk::design

QTEST_GUILESS_MAIN(pelk::design::MotionTest)
#include "motion_test.moc"

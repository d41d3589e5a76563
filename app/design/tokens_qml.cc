/*
 * Exposes the constant token tables to QML by turning names into fonts, numbers and easing curves.
 * A call converts the QString to UTF-8, looks the name up and converts the entry found, or logs a
 * warning and answers a default value. Metrics take another path: they are copied once into a
 * property map that all Tokens objects share.
 */
#include "tokens_qml.h"

#include <QJSEngine>
#include <QLoggingCategory>

#include "fonts.h"
#include "motion.h"
#include "text_styles.h"
#include "app/design/tokens/tokens.h"

namespace pelk::design {
namespace {

Q_LOGGING_CATEGORY(tokensLog, "com.omberlux.pelkos.design")

std::string utf8(const QString& s) { return s.toStdString(); }

// A read-only view of the metrics. Passing `this` to the base constructor lets QQmlPropertyMap
// build its meta-object for the derived class, as it requires of subclasses.
class MetricMap : public QQmlPropertyMap {
 public:
  MetricMap() : QQmlPropertyMap(this, nullptr) {
    for (const MetricToken& t : metricTokens()) {
      insert(QString::fromLatin1(t.name.data(), qsizetype(t.name.size())), t.points);
    }
    // Frozen only after the inserts, because a frozen map takes no new keys. Freezing does not
    // protect existing values; updateValue does that.
    freeze();
    // The map has no parent, so ownership is fixed to C++ to keep the QML engine from collecting
    // it.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
  }

 protected:
  // Called when QML writes a property; answering the current value discards the write.
  QVariant updateValue(const QString& key, const QVariant&) override { return value(key); }
};

void unknown(const char* kind, const QString& name) {
  qCWarning(tokensLog, "no %s token named %s", kind, qPrintable(name));
}

}  // namespace

Tokens::Tokens(QObject* parent) : QObject(parent) {}

QQmlPropertyMap* Tokens::metrics() const {
  static MetricMap* map = new MetricMap;  // lives as long as the process
  return map;
}

QFont Tokens::font(const QString& name) const {
  if (const FontToken* t = findFont(utf8(name))) return fontFor(*t);
  unknown("font", name);
  return QFont();
}

double Tokens::tracking(const QString& name) const {
  if (const FontToken* t = findFont(utf8(name))) return t->tracking;
  unknown("tracking", name);
  return 0;
}

QFont Tokens::textStyle(const QString& name) const {
  // The qualified name is needed here and in the two functions below: unqualified, it would find
  // the member itself and recurse.
  if (auto f = pelk::design::textStyle(name)) return *f;
  unknown("text style", name);
  return QFont();
}

QFont Tokens::monospacedDigits(const QFont& font) const { return pelk::design::monospacedDigits(font); }

QFont Tokens::monospaced(const QFont& font) const { return pelk::design::monospaced(font); }

QEasingCurve Tokens::easing(const QString& name) const {
  if (const MotionToken* t = findMotion(utf8(name))) return easingFor(*t);
  unknown("motion", name);
  return QEasingCurve();
}

int Tokens::duration(const QString& name) const {
  if (const MotionToken* t = findMotion(utf8(name))) return durationMs(*t);
  unknown("motion", name);
  return 0;
}

}  // namespace pelk::design

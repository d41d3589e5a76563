#pragma once
// The metric, font, tracking and motion tokens for QML, read by canonical name:
//   Tokens.metrics.rCard                 a metric in points
//   Tokens.font("title"), Tokens.tracking("label")
//   Tokens.textStyle("caption")          a system text style
//   Tokens.monospacedDigits(font)        the font with digits of one width (counts, figures)
//   Tokens.monospaced(font)              the font's monospaced form (keys and codes)
//   Tokens.easing("micro"), Tokens.duration("micro")   an animation's easing and milliseconds
// An unknown name is a programming error: it is logged and gives a neutral value.
//
// Thread-safety: GUI thread only.

#include <QEasingCurve>
#include <QFont>
#include <QObject>
#include <QQmlPropertyMap>
#include <QtQml/qqmlregistration.h>

namespace pelk::design {

class Tokens : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QQmlPropertyMap* metrics READ metrics CONSTANT)

 public:
  explicit Tokens(QObject* parent = nullptr);

  QQmlPropertyMap* metrics() const;
  Q_INVOKABLE QFont font(const QString& name) const;
  Q_INVOKABLE double tracking(const QString& name) const;
  Q_INVOKABLE QFont textStyle(const QString& name) const;
  Q_INVOKABLE QFont monospacedDigits(const QFont& font) const;
  Q_INVOKABLE QFont monospaced(const QFont& font) const;
  Q_INVOKABLE QEasingCurve easing(const QString& name) const;
  Q_INVOKABLE int duration(const QString& name) const;
};

}  // namespace pelk::design

/*
 * Reads badge names, progress values and key sequences from QML, passes them to the shared rules,
 * and packs the answers into strings and maps. Both classes are stateless, so each answer depends
 * on the arguments alone.
 */
#include "app/views/main-window/residency_qml.h"

#include "app/views/main-window/model/keyboard_shortcut.h"
#include "app/models/items/residency_mark.h"

namespace pelk::app::views {
namespace {

// The fallback lets the look, label, help and image calls answer for any string.
Badge badgeOf(const QString& raw) { return badgeFromRaw(raw.toStdString()).value_or(Badge::onlineOnly); }

// Separates no progress from zero progress: undefined, null or text that is no number gives
// nullopt, while 0 stays 0.
std::optional<double> progressOf(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  bool ok = false;
  const double d = v.toDouble(&ok);
  return ok ? std::optional<double>(d) : std::nullopt;
}

// The size is passed along because a string_view need not end in a null character.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

QVariantMap Residency::look(const QString& badge, const QVariant& progress, bool paused) const {
  const ResidencyMarkLook l = residencyMarkLook(badgeOf(badge), progressOf(progress), paused);
  return {{QStringLiteral("ring"), l.ring},
          {QStringLiteral("symbol"), text(l.symbol)},
          {QStringLiteral("colour"), text(l.colour)},
          {QStringLiteral("fraction"), l.fraction}};
}

QString Residency::label(const QString& badge, const QVariant& progress) const {
  return QString::fromStdString(residencyMarkLabel(badgeOf(badge), progressOf(progress)));
}

QString Residency::help(const QString& badge, const QVariant& progress) const {
  return QString::fromStdString(residencyMarkHelp(badgeOf(badge), progressOf(progress)));
}

// Skips badgeOf's fallback on purpose of the result: an unknown name at either end gives false,
// where the fallback would compare it as online only.
bool Residency::settles(const QString& from, const QString& to) const {
  auto a = badgeFromRaw(from.toStdString());
  auto b = badgeFromRaw(to.toStdString());
  return a && b && residencySettles(*a, *b);
}

QVariantMap Residency::image(const QString& badge) const {
  const Badge b = badgeOf(badge);
  return {{QStringLiteral("symbol"), text(imageSymbol(b))},
          {QStringLiteral("tint"), text(tint(b))},
          {QStringLiteral("ink"), text(ink(b))},
          {QStringLiteral("outlined"), outlined(b)}};
}

QString KeyboardShortcutText::label(const QString& sequence) const {
  // A sequence that does not parse is handed back as it came, so the caller still has text to
  // show.
  auto s = KeyboardShortcut::parse(sequence.toStdString());
  return s ? QString::fromStdString(s->label()) : sequence;
}

}  // namespace pelk::app::views

/*
 * Decides whether the text typed on a confirmation card matches the name asked for, and words the
 * prompt.
 */
#include "app/views/settings/confirm_check_qml.h"

namespace pelk::app::views {

bool typedNamePasses(const std::optional<QString>& typeName, const QString& typed) {
  if (!typeName) return true;
  const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  qsizetype from = 0;
  qsizetype to = typed.size();
  while (from < to && blank(typed[from])) ++from;
  while (to > from && blank(typed[to - 1])) --to;
  // "  Studio" with a tab after it gives from 2 and to 8, so "Studio" is compared. Blank text
  // leaves an empty view.
  return QStringView(typed).sliced(from, to - from).compare(*typeName, Qt::CaseInsensitive) == 0;
}

bool ConfirmCheck::passes(const QVariant& typeName, const QString& typed) const {
  // Both must become nullopt: toString() would make an empty name that the typed text then has to
  // equal.
  if (!typeName.isValid() || typeName.isNull()) return typedNamePasses(std::nullopt, typed);
  return typedNamePasses(typeName.toString(), typed);
}

QString ConfirmCheck::prompt(const QVariant& typeName) const {
  if (typeName.typeId() != QMetaType::QString) return {};
  return QStringLiteral("Type %1 to confirm").arg(typeName.toString());
}

}  // namespace pelk::app::views

#pragma once
// ConfirmCheck: whether a confirmation card's confirming button may be used, for QML. Without a
// name to type it always may; otherwise the typed text, with spaces and tabs (not line breaks)
// trimmed from both ends, must equal the name in any letter case (Unicode case folding, not the
// locale's rules; the name itself is not trimmed). It also words the field's prompt.
//
// Thread-safety: pure; the singleton is used on the GUI thread.
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace pelk::app::views {

bool typedNamePasses(const std::optional<QString>& typeName, const QString& typed);

class ConfirmCheck : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit ConfirmCheck(QObject* parent = nullptr) : QObject(parent) {}

  // `typeName` undefined or null for a question without a name to type.
  Q_INVOKABLE bool passes(const QVariant& typeName, const QString& typed) const;
  // "Type <name> to confirm"; "" for a question without a name to type.
  Q_INVOKABLE QString prompt(const QVariant& typeName) const;
};

}  // namespace pelk::app::views

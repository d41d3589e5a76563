/*
 * Builds a made-up file name from the extension and has QMimeDatabase match it by name alone, so
 * no file is opened.
 */
#include "platform/desktop/type_descriptions.h"

#include <QMimeDatabase>
#include <QMimeType>

namespace pelk::desktop {

std::optional<std::string> typeDescription(std::string_view extension) {
  if (extension.empty()) return std::nullopt;
  const QMimeDatabase types;
  // The stem turns "pdf" into "x.pdf", which a pattern such as *.pdf can match.
  const QString name = QStringLiteral("x.") + QString::fromUtf8(extension.data(), qsizetype(extension.size()));
  const QMimeType type = types.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault()) return std::nullopt;
  const QString comment = type.comment();
  if (comment.isEmpty()) return std::nullopt;
  return comment.toStdString();
}

}  // namespace pelk::desktop

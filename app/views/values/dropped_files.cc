#include "app/views/values/dropped_files.h"

#include <QMetaObject>

namespace pelk::app::views {

std::vector<std::string> localFilePaths(const QList<QUrl>& urls) {
  std::vector<std::string> paths;
  for (const QUrl& url : urls) {
    // A file: URL naming another host is that host's file, not one here.
    if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == QStringLiteral("localhost"))) continue;
    // Qt writes a localhost URL's path as a network path: the path alone is this machine's.
    const QString path = url.host().isEmpty() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
    if (!path.isEmpty()) paths.push_back(path.toStdString());
  }
  return paths;
}

void loadDroppedURLs(const QMimeData& drop, QObject* receiver,
                     std::function<void(std::vector<std::string> paths)> completion) {
  std::vector<std::string> paths = localFilePaths(drop.urls());
  if (paths.empty() || !completion) return;
  QMetaObject::invokeMethod(
      receiver, [completion = std::move(completion), paths = std::move(paths)]() mutable { completion(std::move(paths)); },
      Qt::QueuedConnection);
}

}  // namespace pelk::app::views

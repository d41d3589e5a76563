#pragma once
// The files of a drop: the local file: URLs of its text/uri-list as paths, handed on by a queued
// call on the receiver's thread (the GUI thread), in the drop's order; nothing is called when the
// drop names no local file.
//
// Thread-safety: call on the receiver's thread; the completion runs there later.

#include <QMimeData>
#include <QObject>
#include <QUrl>
#include <functional>
#include <string>
#include <vector>

namespace pelk::app::views {

std::vector<std::string> localFilePaths(const QList<QUrl>& urls);

void loadDroppedURLs(const QMimeData& drop, QObject* receiver,
                     std::function<void(std::vector<std::string> paths)> completion);

}  // namespace pelk::app::views

// MWPreviews: how the main window's item views get their pictures: the shown folder's path, a
// poster and a shape per item. Both answer asynchronously; a null image and none mean there is
// nothing to show. Without previews set, there is no source and both answer nothing.
//
// Thread-safety: a value of the GUI thread; its functions may be called there and answer there or
// on any thread (a future may finish on a worker).
#pragma once

#include <QFuture>
#include <QImage>

#include <functional>
#include <optional>
#include <string>

#include "app/models/items/mw_item.h"
#include "app/models/items/mw_shape.h"

namespace pelk::app::views {

struct MWPreviews {
  std::optional<std::string> source;
  std::function<QFuture<QImage>(const MWItem& item)> poster;
  std::function<QFuture<std::optional<MWShape>>(const MWItem& item)> shape;

  // No source, and nothing for every item.
  static MWPreviews none() {
    return {std::nullopt, [](const MWItem&) { return QtFuture::makeReadyFuture(QImage()); },
            [](const MWItem&) { return QtFuture::makeReadyFuture(std::optional<MWShape>()); }};
  }
};

}  // namespace pelk::app::views

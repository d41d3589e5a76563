#pragma once
// The system text styles most text of the application is set in: the desktop's general font at
// the style's size (device-independent pixels) and weight. Names: "title" 22, "title2" 17,
// "title3" 15, "headline" 13 semibold, "body" 13, "callout" 12, "subheadline" 11, "footnote",
// "caption" and "caption2" 10.
//
// Thread-safety: GUI thread (reads the platform theme's fonts).

#include <QFont>
#include <QString>
#include <optional>

namespace pelk::design {

std::optional<QFont> textStyle(const QString& name);

}  // namespace pelk::design

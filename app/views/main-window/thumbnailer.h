// The thumbnailer behind the main window's posters: a still is read by Qt's image readers (turned
// the way its orientation says, refused above an allocation limit) and a clip gives one frame
// through a gst-launch-1.0 child written to a private temporary folder, killed after 10 seconds,
// so a broken clip cannot hang or crash the application. Either is scaled to fit 960 × 540 pixels
// (480 × 270 points at scale 2), never up.
//
// The child's pipeline names only the temporary folder's own entries (a link to the clip and the
// frame), quoted, so no name of a drive's file reaches gst-launch's pipeline parser.
//
// Thread-safety: any thread; each call owns its child and its temporary folder.
#pragma once

#include <QImage>
#include <QSize>

#include <string>

#include "platform/result.h"

namespace pelk::app::views {

inline constexpr int kPosterWidth = 960;
inline constexpr int kPosterHeight = 540;
// How long a clip's frame may take before its child is stopped.
inline constexpr double kClipFrameSeconds = 10;
// Decoded stills larger than this many megabytes are not read.
inline constexpr int kStillAllocationLimitMB = 512;

// The size scaled to fit the bounds with its aspect kept; the size itself when it fits already.
QSize fitWithin(QSize size, QSize bounds);

// A still's picture; the reader's own sentence when it cannot read the file.
Result<QImage, std::string> stillThumbnail(const std::string& path);
// A clip's first frame; gst-launch-1.0's sentence when it gives none.
Result<QImage, std::string> clipThumbnail(const std::string& path);
// The clip's frame for a video by its name's extension, a still's picture for anything else.
Result<QImage, std::string> thumbnail(const std::string& path);

}  // namespace pelk::app::views

// The tray's images: the mark, 18 points square, and the mark with an update dot or a paused
// badge at its top right. Trays show an icon as drawn (none recolours it for its panel), so each
// image is drawn in one ink chosen from the panel's colour scheme: white on a dark panel, black on
// a light one. The mark is the application's own artwork; where it does not load, the icon
// theme's "drive-harddisk" stands in, so the icon is never blank.
//
// The dot: an oval of side 0.4 w (w the image's width) in the top right corner, cut clear of the
// mark 1.5 points all round and filled with the ink. The badge: the same with side 0.55 w and the
// "exclamationmark.circle.fill" symbol drawn in the ink instead of the fill.
//
// Thread-safety: the functions draw into new images and keep nothing; the GUI thread makes icons.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

#include "app/spine/icon/tray_icon_choice.h"

namespace pelk::spine {

inline constexpr qreal kTrayMarkPoints = 18;
inline constexpr qreal kUpdateDotSide = 0.4;
inline constexpr qreal kPausedBadgeSide = 0.55;
inline constexpr qreal kBadgeClearance = 1.5;

// The mark's artwork in the application's resources.
QString trayMarkResource();

// White on a dark panel, black on a light one.
QColor trayInk(bool dark_panel);

// The mark from `artwork` (the icon theme's drive symbol when it does not load) in `ink`, 18
// points at `scale` device pixels a point.
QImage markImage(const QString& artwork, qreal scale, const QColor& ink);
// `mark` with the dot or the badge; `scale` as it was drawn at.
QImage withUpdateDot(const QImage& mark, qreal scale, const QColor& ink);
QImage withPausedBadge(const QImage& mark, qreal scale, const QColor& ink);

QImage trayImage(TrayMark mark, qreal scale, const QColor& ink, const QString& artwork = trayMarkResource());
// The image for the panel's scheme at the pixel sizes trays ask for (16 to 64), 18 and 36 among
// them; each is drawn at its own size, the clearance kept at 1.5 of the mark's 18 points.
QIcon trayIcon(TrayMark mark, bool dark_panel);

}  // namespace pelk::spine

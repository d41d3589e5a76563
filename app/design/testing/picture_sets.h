#pragma once
// A drawing test's picture sets as Qt Test rows: each view drawn the four ways people look at it,
// and some of them again with every control hovered, then pressed (a forced state looks the same at
// both scales, so those are drawn at 1x only). A test's `_data` slot calls addPictureRows and its
// test slot drawPictureRow, which reads the row's columns.
//
// Thread-safety: the test's thread only, inside Qt Test's slots.

#include <QString>
#include <QStringList>
#include <span>

namespace pelk::design::testing {

struct PictureSet {
  const char* view;  // the scene's file name without ".qml"
  const char* size;  // "WxH"
};

// Adds the columns view, name, size and shown, a row for each of `sets` and two for each of
// `forced` ("<view> hover", "<view> pressed").
void addPictureRows(std::span<const PictureSet> sets, std::span<const PictureSet> forced);

// Draws the current row's view from `viewsDir` with `program` (pelk-render), its motion held still,
// into `outDir`; answers the ways not drawn with what their runs said, empty when all were.
QStringList drawPictureRow(const QString& program, const QString& viewsDir, const QString& outDir);

}  // namespace pelk::design::testing

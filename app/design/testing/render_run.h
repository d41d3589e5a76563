#pragma once
// Runs pelk-render on one view for a drawing test: `program` draws `view` to `out` with the
// command line's other `options` (--size, --scale, --appearance, --set). Gives whether it wrote
// the picture; when not, what it said is logged.
//
// Thread-safety: call from one thread at a time (it waits for the child).

#include <QList>
#include <QString>
#include <QStringList>

namespace pelk::design::testing {

bool renderView(const QString& program, const QString& view, const QString& out, const QStringList& options);
// The same with the views' own motion held still, as pictures for people to look at are drawn.
bool renderStill(const QString& program, const QString& view, const QString& out, const QStringList& options);

// Runs one of the programs that make a picture's inputs (a drive served and listed, its rows, its
// trash) with `arguments`, to its end: the program bounds its own waits. Answers what it said when
// it failed, else an empty text.
QString makePictureInputs(const QString& program, const QStringList& arguments);

// The four ways a picture is drawn for people to look at: at `size`, 1x and 2x, light and dark.
// `name` is "light 1x" and so on; `options` are render options for renderView.
struct RenderWay {
  QString name;
  QStringList options;
  QString size;
  QString scale;
  QString appearance;
};
QList<RenderWay> everyScaleAndAppearance(const QString& size);

// Draws `view` each of `ways` with the other `options` (--set ...) common to all, in as few runs
// of `program` as it can: one run for each size and scale, its appearances switched live, when
// `options` hold the view's motion still (motionStill=true, as renderWaysStill sets); else one run
// a way, as a switch would start the view's colour fades. Each way's picture is `outDir`/<way's
// name>.png. Answers the names of the ways not drawn, each with what its run said in the log;
// empty when every way was drawn.
QStringList renderWays(const QString& program, const QString& view, const QString& outDir, const QList<RenderWay>& ways,
                       const QStringList& options);
// The same with the views' own motion held still, as renderStill.
QStringList renderWaysStill(const QString& program, const QString& view, const QString& outDir,
                            const QList<RenderWay>& ways, const QStringList& options);
// The file renderWays writes `way` to.
QString wayPicture(const QString& outDir, const RenderWay& way);

}  // namespace pelk::design::testing

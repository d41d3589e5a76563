#include "app/design/testing/render_run.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <map>
#include <utility>

namespace pelk::design::testing {

namespace {

// Runs the tool to its end with `arguments`; whether it ended well, logging what it said if not.
bool run(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.start(program, arguments);
  // No bound of our own: the tool bounds its wait for a view to get ready, and the test's own time
  // bounds the rest. A fixed two minutes here failed a slow picture on a small, loaded machine.
  if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    // What the tool said, and how it ended: a tool that could not start or crashed says nothing.
    const QString ended = p.error() == QProcess::FailedToStart ? QStringLiteral("did not start: ") + p.errorString()
                          : p.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed")
                                                                   : QStringLiteral("exited with %1").arg(p.exitCode());
    qWarning("%s%s %s", p.readAllStandardError().constData(), qPrintable(program), qPrintable(ended));
    return false;
  }
  return true;
}

}  // namespace

bool renderView(const QString& program, const QString& view, const QString& out, const QStringList& options) {
  QFile::remove(out);
  return run(program, QStringList{view, QStringLiteral("--out"), out} + options) && QFile::exists(out);
}

bool renderStill(const QString& program, const QString& view, const QString& out, const QStringList& options) {
  return renderView(program, view, out, options + QStringList{QStringLiteral("--set"), QStringLiteral("motionStill=true")});
}

QString wayPicture(const QString& outDir, const RenderWay& way) {
  return QDir(outDir).filePath(QString(way.name).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".png"));
}

QStringList renderWays(const QString& program, const QString& view, const QString& outDir, const QList<RenderWay>& ways,
                       const QStringList& options) {
  // A run's pictures share their size and scale, the scale being the process's own. A view whose
  // motion runs takes a live switch of appearance as people see it, its colours fading to the new
  // ones, and a picture grabbed when it is next ready would catch the fade midway: such a view's
  // appearances are drawn a run each.
  const bool still = options.contains(QStringLiteral("motionStill=true"));
  std::map<std::pair<QString, QString>, QList<const RenderWay*>> runs;
  for (const RenderWay& way : ways) runs[{way.size, still ? way.scale : way.scale + way.appearance}].append(&way);
  QStringList notDrawn;
  for (const auto& [key, drawn] : runs) {
    QStringList arguments{view, QStringLiteral("--size"), drawn.front()->size, QStringLiteral("--scale"), drawn.front()->scale};
    for (const RenderWay* way : drawn) {
      QFile::remove(wayPicture(outDir, *way));
      arguments << QStringLiteral("--out") << wayPicture(outDir, *way) << QStringLiteral("--appearance") << way->appearance;
    }
    const bool ran = run(program, arguments + options);
    // A failed run fails each of its ways: past its fault, what it drew is not trusted.
    for (const RenderWay* way : drawn) {
      if (!ran || !QFile::exists(wayPicture(outDir, *way))) notDrawn.append(way->name);
    }
  }
  return notDrawn;
}

QStringList renderWaysStill(const QString& program, const QString& view, const QString& outDir,
                            const QList<RenderWay>& ways, const QStringList& options) {
  return renderWays(program, view, outDir, ways, options + QStringList{QStringLiteral("--set"), QStringLiteral("motionStill=true")});
}

QString makePictureInputs(const QString& program, const QStringList& arguments) {
  QProcess maker;
  maker.setProcessChannelMode(QProcess::MergedChannels);
  maker.start(program, arguments);
  if (!maker.waitForFinished(-1)) return program + QStringLiteral(" did not run: ") + maker.errorString();
  if (maker.exitStatus() != QProcess::NormalExit || maker.exitCode() != 0) {
    const QString said = QString::fromLocal8Bit(maker.readAll());
    return said.isEmpty() ? program + QStringLiteral(" failed") : said;
  }
  return {};
}

QList<RenderWay> everyScaleAndAppearance(const QString& size) {
  QList<RenderWay> ways;
  for (const char* appearance : {"light", "dark"}) {
    for (const char* scale : {"1", "2"}) {
      ways.append({QStringLiteral("%1 %2x").arg(QLatin1String(appearance), QLatin1String(scale)),
                   {QStringLiteral("--size"), size, QStringLiteral("--scale"), QLatin1String(scale),
                    QStringLiteral("--appearance"), QLatin1String(appearance)},
                   size, QLatin1String(scale), QLatin1String(appearance)});
    }
  }
  return ways;
}

}  // namespace pelk::design::testing

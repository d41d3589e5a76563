#include "app/design/testing/render_run.h"

#include <QFile>
#include <QProcess>

namespace pelk::design::testing {

bool renderView(const QString& program, const QString& view, const QString& out, const QStringList& options) {
  QFile::remove(out);
  QProcess p;
  p.start(program, QStringList{view, QStringLiteral("--out"), out} + options);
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
  return QFile::exists(out);
}

bool renderStill(const QString& program, const QString& view, const QString& out, const QStringList& options) {
  return renderView(program, view, out, options + QStringList{QStringLiteral("--set"), QStringLiteral("motionStill=true")});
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
                    QStringLiteral("--appearance"), QLatin1String(appearance)}});
    }
  }
  return ways;
}

}  // namespace pelk::design::testing

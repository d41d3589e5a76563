#include "app/design/testing/render_run.h"

#include <QFile>
#include <QProcess>

namespace pelk::design::testing {

bool renderView(const QString& program, const QString& view, const QString& out, const QStringList& options) {
  QFile::remove(out);
  QProcess p;
  p.start(program, QStringList{view, QStringLiteral("--out"), out} + options);
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    qWarning("%s", p.readAllStandardError().constData());
    return false;
  }
  return QFile::exists(out);
}

}  // namespace pelk::design::testing

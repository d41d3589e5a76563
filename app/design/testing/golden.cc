/*
 * Loads both pictures, counts the pixels that differ and turns their share into a verdict: an
 * empty string, or a sentence for the test's failure message. Pictures of unequal size are not
 * scanned and count as wholly different. In remake mode nothing is compared; the drawn file
 * replaces the golden.
 */
#include "app/design/testing/golden.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <cstdlib>

namespace pelk::design::testing {

namespace {

constexpr int kChannelSlack = 8;
// In a 100 by 100 picture 50 differing pixels still pass and 51 fail.
constexpr double kPixelShare = 0.005;

bool differs(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) > kChannelSlack || std::abs(qGreen(a) - qGreen(b)) > kChannelSlack ||
         std::abs(qBlue(a) - qBlue(b)) > kChannelSlack || std::abs(qAlpha(a) - qAlpha(b)) > kChannelSlack;
}

}  // namespace

QString compareWithGolden(const QString& drawn, const QString& golden) {
  if (qEnvironmentVariableIsSet("PELK_REMAKE_GOLDENS")) {
    QDir().mkpath(QFileInfo(golden).absolutePath());
    // QFile::copy refuses to overwrite, so an existing golden has to go first.
    QFile::remove(golden);
    return QFile::copy(drawn, golden) ? QString() : QStringLiteral("cannot write %1").arg(golden);
  }
  // One common format lets the scan lines be read as QRgb; a picture that failed to load stays
  // null through the conversion.
  const QImage want = QImage(golden).convertToFormat(QImage::Format_ARGB32);
  const QImage got = QImage(drawn).convertToFormat(QImage::Format_ARGB32);
  if (want.isNull()) return golden + QStringLiteral(" is missing; remake the goldens");
  if (got.isNull()) return drawn + QStringLiteral(" is not a picture");
  qint64 differing = 0;
  if (got.size() == want.size()) {
    for (int y = 0; y < got.height(); ++y) {
      const QRgb* a = reinterpret_cast<const QRgb*>(got.constScanLine(y));
      const QRgb* b = reinterpret_cast<const QRgb*>(want.constScanLine(y));
      for (int x = 0; x < got.width(); ++x) differing += differs(a[x], b[x]) ? 1 : 0;
    }
  }
  const double share = got.size() == want.size() ? double(differing) / (double(got.width()) * got.height()) : 1.0;
  if (share <= kPixelShare) return {};
  const QString kept = QDir::temp().filePath(QFileInfo(golden).fileName());
  QFile::remove(kept);
  QFile::copy(drawn, kept);
  if (got.size() != want.size()) {
    return QStringLiteral("%1 is %2x%3, its golden %4x%5; this run's image is %6")
        .arg(golden).arg(got.width()).arg(got.height()).arg(want.width()).arg(want.height()).arg(kept);
  }
  return QStringLiteral("%1 differs in %2 % of its pixels; this run's image is %3")
      .arg(golden).arg(share * 100, 0, 'f', 2).arg(kept);
}

}  // namespace pelk::design::testing

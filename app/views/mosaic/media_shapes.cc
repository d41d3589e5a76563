#include "app/views/mosaic/media_shapes.h"

#include <QImageReader>
#include <QString>
#include <QUrl>

#include <cmath>
#include <vector>

#include "app/views/mosaic/model/clip_report.h"
#include "platform/desktop/bounded.h"

namespace pelk::app::views {
namespace {

constexpr const char* kTimeout = "/usr/bin/timeout";
constexpr const char* kDiscoverer = "/usr/bin/gst-discoverer-1.0";
// The child is asked to stop at the limit and killed a second later; the wait lasts a little
// longer still, so a child that ends in time always gives its own answer.
constexpr int kKillGrace = 1;
constexpr double kWaitGrace = 2;

}  // namespace

std::optional<MWShape> stillShape(const std::string& path) {
  QImageReader reader(QString::fromStdString(path));
  // Only the header is asked for: the size and the orientation, never the picture.
  if (!reader.canRead()) return std::nullopt;
  const QSize size = reader.size();
  if (!size.isValid() || size.width() <= 0 || size.height() <= 0) return std::nullopt;
  const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
  const double width = size.width();
  const double height = size.height();
  return MWShape{turned ? height / width : width / height, std::nullopt};
}

std::optional<MWShape> clipShape(const std::string& path, double seconds) {
  // The file goes to the child as a file URI, so that no name can read as an option or another
  // scheme.
  const std::string uri = QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
  const int limit = std::max(1, static_cast<int>(std::ceil(seconds)));
  const std::vector<std::string> arguments = {"-k", std::to_string(kKillGrace), std::to_string(limit), kDiscoverer,
                                              "-v", uri};
  // A child that outlives the wait keeps its key until it ends, so a file that hangs the reader is
  // not read by a second one meanwhile.
  auto outcome = desktop::Bounded::runCollecting(kTimeout, arguments, "shape " + path,
                                                 [](int32_t, const std::string&) {}, limit + kKillGrace + kWaitGrace);
  if (!outcome || outcome->status != 0) return std::nullopt;
  return clipShapeFromReport(outcome->out);
}

}  // namespace pelk::app::views

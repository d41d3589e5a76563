#include "app/views/main-window/thumbnailer.h"

#include <QDir>
#include <QImageReader>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "app/models/items/mw_kind.h"
#include "platform/desktop/bounded.h"

namespace pelk::app::views {
namespace {

constexpr const char* kTimeout = "/usr/bin/timeout";
constexpr const char* kGstLaunch = "/usr/bin/gst-launch-1.0";
// The child is asked to stop at the limit and killed a second later; the wait for it lasts a
// little longer still, so the answer is the child's own whenever it ends in time.
constexpr double kKillGrace = 1;
constexpr double kWaitGrace = 2;

const QSize kBounds(kPosterWidth, kPosterHeight);

// A value in gst-launch's pipeline text, in double quotes with its quotes and backslashes escaped.
std::string pipelineQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// What a person can read of the child's standard error: the message of its first ERROR line
// (without the element's path), else its first line.
std::string childSentence(const std::string& text) {
  size_t start = text.find("ERROR:");
  std::string line = text.substr(start == std::string::npos ? 0 : start);
  line = line.substr(0, line.find('\n'));
  constexpr std::string_view kFromElement = "ERROR: from element ";
  if (line.starts_with(kFromElement)) {
    const size_t colon = line.find(": ", kFromElement.size());
    if (colon != std::string::npos) line = line.substr(colon + 2);
  }
  return line.empty() ? "gst-launch-1.0 gave no frame" : line;
}

// A private folder of our own under the temporary folder, removed with everything in it.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = QDir::tempPath().toStdString() + "/pelk-poster-XXXXXX";
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TemporaryFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

QImage fitted(QImage image) {
  const QSize fit = fitWithin(image.size(), kBounds);
  if (fit == image.size()) return image;
  return image.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

QSize fitWithin(QSize size, QSize bounds) {
  if (size.width() <= bounds.width() && size.height() <= bounds.height()) return size;
  return size.scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

Result<QImage, std::string> stillThumbnail(const std::string& path) {
  static std::once_flag limited;
  std::call_once(limited, [] { QImageReader::setAllocationLimit(kStillAllocationLimitMB); });
  QImageReader reader(QString::fromStdString(path));
  reader.setAutoTransform(true);
  // A reader that can decode at a smaller size (JPEG can) is asked for the poster's size at once;
  // the size it reports is the stored one, before the orientation turns it.
  const QSize stored = reader.size();
  if (stored.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize bounds = turned ? kBounds.transposed() : kBounds;
    const QSize fit = fitWithin(stored, bounds);
    if (fit != stored) reader.setScaledSize(fit);
  }
  QImage image = reader.read();
  if (image.isNull()) return Err(reader.errorString().toStdString());
  return fitted(std::move(image));
}

Result<QImage, std::string> clipThumbnail(const std::string& path) {
  auto folder = std::make_shared<TemporaryFolder>();
  if (folder->path().empty()) return Err(std::string("no temporary folder for the frame"));
  const std::string in = folder->path() + "/in";
  const std::string frame = folder->path() + "/frame.png";
  if (::symlink(path.c_str(), in.c_str()) != 0) return Err(std::string("no link to the clip"));
  const std::vector<std::string> arguments = {
      "-k", std::to_string(static_cast<int>(kKillGrace)), std::to_string(static_cast<int>(kClipFrameSeconds)),
      kGstLaunch, "-q", "filesrc", "location=" + pipelineQuoted(in), "!", "decodebin", "!", "videoconvert", "!",
      "pngenc", "snapshot=true", "compression-level=1", "!", "filesink", "location=" + pipelineQuoted(frame)};
  // One child per clip at a time; one that outlives the wait keeps its folder until it ends.
  const std::string key = "poster " + path;
  if (desktop::Bounded::isRunning(key)) return Err(std::string("a frame of this clip is still being made"));
  auto late = [folder](int32_t, const std::string&) {};
  auto outcome = desktop::Bounded::run(kTimeout, arguments, key, late, kClipFrameSeconds + kKillGrace + kWaitGrace);
  if (!outcome) return Err(std::string("gst-launch-1.0 gave no frame within 10 seconds"));
  if (outcome->status != 0) {
    if (outcome->status == 124 || outcome->status == 137) {
      return Err(std::string("gst-launch-1.0 gave no frame within 10 seconds"));
    }
    return Err(childSentence(outcome->text));
  }
  QImageReader reader(QString::fromStdString(frame), "png");
  QImage image = reader.read();
  if (image.isNull()) return Err(std::string("gst-launch-1.0 wrote no readable frame"));
  return fitted(std::move(image));
}

Result<QImage, std::string> thumbnail(const std::string& path) {
  if (kindFromExtension(path, false) == MWKind::video) return clipThumbnail(path);
  return stillThumbnail(path);
}

}  // namespace pelk::app::views

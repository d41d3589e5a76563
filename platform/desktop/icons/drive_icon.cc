/*
 * Turns one PNG of artwork into a multi-size ICNS file named after a drive. Each slot's image is
 * scaled from the original art, packed into plain RGBA bytes and encoded as PNG, and the elements
 * are gathered in memory. The folder and file are touched only after every size has encoded, so a
 * failure before that leaves the disk as it was.
 */
#include "platform/desktop/icons/drive_icon.h"

#include <sys/stat.h>

#include <QFile>
#include <QImage>
#include <cerrno>
#include <cstring>

#include "platform/desktop/icons/icns_writer.h"
#include "platform/desktop/icons/png_encode.h"
#include "platform/drive_id.h"
#include "platform/files.h"

namespace pelk::desktop {

namespace {

// The element type and the side in pixels belong together. Two types can share a size: ic11 and
// icp5 are both 32 pixels, one as 16 at 2x and the other as plain 32.
struct Slot {
  std::array<char, 4> type;
  int pixels;
};

// 16, 16 at 2x, 32, 32 at 2x, 128, 128 at 2x, 256, 256 at 2x.
constexpr Slot kSlots[] = {
    {{'i', 'c', 'p', '4'}, 16},  {{'i', 'c', '1', '1'}, 32},  {{'i', 'c', 'p', '5'}, 32},
    {{'i', 'c', '1', '2'}, 64},  {{'i', 'c', '0', '7'}, 128}, {{'i', 'c', '1', '3'}, 256},
    {{'i', 'c', '0', '8'}, 256}, {{'i', 'c', '1', '4'}, 512},
};

}  // namespace

std::optional<std::string> makeDriveIcon(const std::string& colour, const std::string& drive_id,
                                         const DriveIconPlaces& places) {
  const QString art = QString::fromStdString(places.art_prefix + colour + ".png");
  if (!QFile::exists(art)) return "no art for " + colour;
  // The id becomes a file name below, so it is checked before any path is built from it.
  if (!platform::valid_drive_id(drive_id)) return "not a drive id: " + drive_id;
  if (!places.icons) return std::string("no app group container");

  QImage source(art);
  if (source.isNull()) return "no art for " + colour;
  std::vector<IcnsElement> elements;
  for (const Slot& slot : kSlots) {
    // RGBA8888 gives bytes in R, G, B, A order with straight alpha on any machine, which is what
    // the encoder expects.
    QImage scaled = source.scaled(slot.pixels, slot.pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_RGBA8888);
    std::vector<uint8_t> rgba(static_cast<size_t>(slot.pixels) * static_cast<size_t>(slot.pixels) * 4);
    // The encoder wants rows with no gap between them, so each is copied by its own length: 64
    // bytes for 16 pixels.
    for (int y = 0; y < slot.pixels; ++y) {
      std::memcpy(rgba.data() + static_cast<size_t>(y) * slot.pixels * 4, scaled.constScanLine(y),
                  static_cast<size_t>(slot.pixels) * 4);
    }
    auto png = encode_png(rgba, slot.pixels);
    if (!png.ok()) return "cannot encode the " + std::to_string(slot.pixels) + "-pixel image: " + png.error();
    elements.push_back({slot.type, std::move(png).value()});
  }
  const std::vector<uint8_t> icns = icns_file(elements);

  const std::string& folder = *places.icons;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return "mkdir " + folder + ": " + std::strerror(errno);
  const std::string path = platform::join(folder, drive_id + ".icns");
  auto put = platform::replace_file(
      path, std::string_view(reinterpret_cast<const char*>(icns.data()), icns.size()), 0600);
  if (!put.ok()) return put.error().text;
  return std::nullopt;
}

}  // namespace pelk::desktop

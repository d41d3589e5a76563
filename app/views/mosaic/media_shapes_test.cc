/*
 * Checks stillShape and clipShape against real files made in a temporary folder, so the image
 * reader and the discoverer child are exercised along with the arithmetic. Qt writes the stills
 * and gst-launch-1.0 the clips; their bytes are then patched to carry an orientation, a turned
 * track or a zero running time. The clip tests need the GStreamer programs under /usr/bin.
 */
#include "app/views/mosaic/media_shapes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <QImageWriter>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/desktop/process_run.h"
#include "testing/temp_dir.h"

namespace pelk::app::views {
namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Writes the value high byte first, the order QuickTime boxes use, over four bytes that must
// already exist. The file keeps its length, so no box size has to change.
void put32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// A grey JPEG of the size, with an EXIF block holding only the orientation when one is given
// (1 to 8, as cameras write it).
std::string writeJpeg(const pelk::testing::TempDir& dir, const std::string& name, int width, int height,
                      std::optional<uint16_t> orientation) {
  const std::string path = dir.join(name);
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::gray);
  QImageWriter writer(QString::fromStdString(path), "jpeg");
  writer.setQuality(10);
  EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
  if (!orientation) return path;
  // The explicit 24 is needed because the literal holds zero bytes, and a plain C string would end
  // at the first of them.
  std::string exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 24);
  exif += static_cast<char>(*orientation >> 8);
  exif += static_cast<char>(*orientation & 0xff);
  exif += std::string(6, '\0');  // the value's padding, then no next directory
  // The length counts its own two bytes but not the two-byte marker: the block is 24 + 2 + 6 = 32
  // bytes, so 34 is written.
  const uint16_t length = static_cast<uint16_t>(exif.size() + 2);
  std::string segment = "\xff\xe1";
  segment += static_cast<char>(length >> 8);
  segment += static_cast<char>(length & 0xff);
  std::string bytes = readAll(path);
  bytes.insert(2, segment + exif);  // right after the start-of-image mark
  writeAll(path, bytes);
  return path;
}

// A short 1920 × 1080 clip; `turn` writes a quarter turn into its track's matrix, as a phone filming
// upright does, and `zeroLength` records no running time.
std::string writeClip(const pelk::testing::TempDir& dir, const std::string& name, bool turn, bool zeroLength) {
  const std::string path = dir.join(name);
  // Three frames at 25 a second last 3 / 25 = 0.12 seconds, the duration the clip test expects.
  const auto made = desktop::runProcess(
      "/usr/bin/gst-launch-1.0", {"-q", "videotestsrc", "num-buffers=3", "!",
                                  "video/x-raw,width=1920,height=1080,framerate=25/1", "!", "jpegenc", "!", "qtmux",
                                  "!", "filesink", "location=" + path});
  EXPECT_EQ(made.status, 0) << made.text;
  std::string bytes = readAll(path);
  // Each search lands on a box's four-letter type, so the + 4 in the offsets below steps over it
  // to the contents. The offsets hold for version 0 boxes, whose times and durations take four
  // bytes each.
  const size_t tkhd = bytes.find("tkhd");
  const size_t mvhd = bytes.find("mvhd");
  const size_t mdhd = bytes.find("mdhd");
  EXPECT_NE(tkhd, std::string::npos);
  if (turn) {
    // In 16.16 fixed point 0x10000 is 1 and 0xffff0000 is -1; the last entry is 2.30, where
    // 0x40000000 is 1.
    const uint32_t matrix[9] = {0, 0x10000, 0, 0xffff0000, 0, 0, 0, 0, 0x40000000};
    for (int i = 0; i < 9; ++i) put32(bytes, tkhd + 4 + 40 + 4 * i, matrix[i]);
  }
  if (zeroLength) {
    // The movie, track and media headers each record a running time, so all three are cleared and
    // none can still supply it.
    put32(bytes, mvhd + 4 + 16, 0);
    put32(bytes, tkhd + 4 + 20, 0);
    put32(bytes, mdhd + 4 + 16, 0);
  }
  writeAll(path, bytes);
  return path;
}

TEST(StillShape, TheHeaderGivesTheSizeTurnedByItsOrientation) {
  pelk::testing::TempDir dir("stills");
  struct Case {
    std::optional<uint16_t> orientation;
    double aspect;
  };
  // Orientations 5, 6 and 8 include a quarter turn, so 4000 × 3000 is shown as 3000 × 4000, an
  // aspect of 0.75; 3 and 4 leave the sides as they are.
  const Case cases[] = {
      {std::nullopt, 4000.0 / 3000.0}, {1, 4000.0 / 3000.0}, {3, 4000.0 / 3000.0}, {4, 4000.0 / 3000.0},
      {5, 0.75},                       {6, 0.75},            {8, 0.75},
  };
  for (const Case& c : cases) {
    const std::string name = "IMG_" + std::to_string(c.orientation.value_or(0)) + ".jpg";
    const auto shape = stillShape(writeJpeg(dir, name, 4000, 3000, c.orientation));
    ASSERT_TRUE(shape) << name;
    EXPECT_DOUBLE_EQ(shape->aspect, c.aspect) << name;
    EXPECT_EQ(shape->duration, std::nullopt) << name;
  }
}

TEST(StillShape, WhatQtCannotReadHasNoShape) {
  pelk::testing::TempDir dir("stills");
  const std::string cases[] = {
      dir.write("notes.jpg", "not a picture at all"),
      dir.write("empty.png", ""),
      dir.join("missing.jpg"),
  };
  for (const std::string& path : cases) EXPECT_EQ(stillShape(path), std::nullopt) << path;
}

TEST(ClipShape, TheFirstVideoStreamGivesTheAspectAndTheRunningTime) {
  pelk::testing::TempDir dir("clips");
  struct Case {
    std::string name;
    bool turn, zeroLength;
    double aspect;
    std::optional<double> duration;
  };
  // The space in the last name also takes a path through the URI's percent-encoding.
  const Case cases[] = {
      {"Wide.mov", false, false, 1920.0 / 1080.0, 0.12},
      {"Upright.mov", true, false, 0.5625, 0.12},
      {"Zero length.mov", false, true, 1920.0 / 1080.0, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto shape = clipShape(writeClip(dir, c.name, c.turn, c.zeroLength));
    ASSERT_TRUE(shape) << c.name;
    EXPECT_DOUBLE_EQ(shape->aspect, c.aspect) << c.name;
    ASSERT_EQ(shape->duration.has_value(), c.duration.has_value()) << c.name;
    if (c.duration) {
      EXPECT_NEAR(*shape->duration, *c.duration, 1e-6) << c.name;
    }
  }
}

TEST(ClipShape, NoVideoOrNoAnswerInTimeIsNoShape) {
  pelk::testing::TempDir dir("clips");
  EXPECT_EQ(clipShape(dir.write("notes.mov", "plain words, no clip")), std::nullopt);
  EXPECT_EQ(clipShape(dir.join("missing.mov")), std::nullopt);
  // A pipe nobody writes to never gives the reader a byte: the probe runs out of time.
  const std::string stuck = dir.join("stuck.mov");
  ASSERT_EQ(::mkfifo(stuck.c_str(), 0600), 0);
  // One second is the shortest limit clipShape gives its child. The stopped child's status is not
  // 0, which reads as none.
  EXPECT_EQ(clipShape(stuck, 1), std::nullopt);
}

}  // namespace
}  // namespace pelk::app::views

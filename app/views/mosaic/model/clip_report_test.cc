/*
 * Feeds clipShapeFromReport made-up discoverer reports, with no child process and no media file.
 * One builder supplies a full report in which the cases change the duration, the video's tags or
 * its size, and the tests check the aspect, the duration and when there is no shape at all.
 */
#include "app/views/mosaic/model/clip_report.h"

#include <gtest/gtest.h>

#include <string>

namespace pelk::app::views {
namespace {

// A report as the discoverer prints it verbosely, with the parts a case changes.
std::string report(const std::string& duration, const std::string& videoTags, const std::string& width = "1920",
                   const std::string& height = "1080") {
  // The report is laid out to catch a reader that mixes its blocks. An audio stream tagged
  // rotate-90 comes before the video, and a second video of 640 × 640, also rotate-90, comes after
  // it. Taking the first tag would swap 1920 × 1080 to 0.5625, and taking the last size would give
  // 1.
  return "Analyzing file:///tmp/a.mov\nDone discovering file:///tmp/a.mov\n\nProperties:\n"
         "  Duration: " + duration + "\n  Seekable: yes\n  Live: no\n  Tags: \n"
         "      image orientation: rotate-0\n      container format: Quicktime\n"
         "  container #0: video/quicktime\n    Tags:\n      container format: Quicktime\n    \n"
         "    audio #2: audio/mpeg, mpegversion=(int)4\n      Tags:\n        image orientation: rotate-90\n"
         "      Channels: 2\n"
         "    video #1: image/jpeg, width=(int)" + width + ", height=(int)" + height + "\n"
         "      Tags:\n" + videoTags +
         "      \n      Codec:\n        image/jpeg\n      Width: " + width + "\n      Height: " + height + "\n"
         "      Depth: 24\n"
         "    video #3: image/jpeg\n      Tags:\n        image orientation: rotate-90\n"
         "      Width: 640\n      Height: 640\n";
}

TEST(ClipReport, TheFirstVideoStreamGivesTheAspectAndAQuarterTurnSwapsIt) {
  struct Case {
    std::string tags;
    std::string width, height;
    double aspect;
  };
  // Only the 90 and 270 turns swap the sides, mirrored or not; rotate-180 and flip-rotate-0 keep
  // them, so 3840 × 1600 stays 2.4.
  const Case cases[] = {
      {"", "1920", "1080", 1920.0 / 1080.0},
      {"        image orientation: rotate-0\n", "1920", "1080", 1920.0 / 1080.0},
      {"        image orientation: rotate-90\n", "1920", "1080", 0.5625},
      {"        image orientation: rotate-270\n", "1920", "1080", 0.5625},
      {"        image orientation: flip-rotate-90\n", "1920", "1080", 0.5625},
      {"        image orientation: rotate-180\n", "1920", "1080", 1920.0 / 1080.0},
      {"        image orientation: flip-rotate-0\n", "3840", "1600", 2.4},
  };
  for (const Case& c : cases) {
    const auto shape = clipShapeFromReport(report("0:01:05.000000000", c.tags, c.width, c.height));
    ASSERT_TRUE(shape) << c.tags;
    EXPECT_DOUBLE_EQ(shape->aspect, c.aspect) << c.tags;
    // 0:01:05 is 60 + 5 seconds, the same in every case: the tags must not touch the duration.
    EXPECT_EQ(shape->duration, 65.0) << c.tags;
  }
}

TEST(ClipReport, OnlyAFiniteDurationAboveZeroIsKept) {
  struct Case {
    std::string text;
    std::optional<double> duration;
  };
  // A zero time parses and is dropped afterwards, while the nines, the empty text and the word
  // fail to parse. All four must end alike, with no duration.
  const Case cases[] = {
      {"0:00:00.120000000", 0.12},
      {"1:02:03.500000000", 3723.5},
      {"0:00:00.000000000", std::nullopt},
      {"99:99:99.999999999", std::nullopt},  // the discoverer's unknown duration
      {"", std::nullopt},
      {"soon", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto shape = clipShapeFromReport(report(c.text, ""));
    ASSERT_TRUE(shape) << c.text;
    // An unreadable duration must not cost the clip its shape.
    EXPECT_EQ(shape->aspect, 1920.0 / 1080.0) << c.text;
    ASSERT_EQ(shape->duration.has_value(), c.duration.has_value()) << c.text;
    if (c.duration) {
      EXPECT_DOUBLE_EQ(*shape->duration, *c.duration) << c.text;
    }
  }
}

TEST(ClipReport, NoVideoOrNoSizeIsNoShape) {
  // The third report has a duration but only an audio stream, which is not enough for a shape. In
  // the last three one side is zero or not a number; a height of 0 let through would make the
  // aspect infinite.
  const std::string cases[] = {
      "",
      "Analyzing file:///tmp/a.mov\nDone discovering file:///tmp/a.mov\nAn error was encountered while "
      "discovering the file\n This file contains no playable streams.\n",
      "Properties:\n  Duration: 0:00:03.0\n  container #0: audio/x-wav\n    audio #1: audio/x-raw\n"
      "      Channels: 2\n      Sample rate: 48000\n",
      report("0:00:01.0", "", "0", "1080"),
      report("0:00:01.0", "", "1920", "0"),
      report("0:00:01.0", "", "1920", "nan"),
  };
  for (const std::string& c : cases) EXPECT_EQ(clipShapeFromReport(c), std::nullopt) << c;
}

}  // namespace
}  // namespace pelk::app::views

// The kind of a device from a chassis type or its name, and the chassis type read from the
// firmware's file.
#include "app/services/settings/model/device_kind.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace pelk::app::views {
namespace {

const DeviceKind kLaptop{"portable", "Laptop", "laptopcomputer"};
const DeviceKind kDesktop{"desktop", "Desktop", "desktopcomputer"};
const DeviceKind kNone{};
const DeviceKind kPro{"com.apple.macbookpro", "MacBook Pro", "laptopcomputer"};
const DeviceKind kAir{"com.apple.macbookair", "MacBook Air", "laptopcomputer"};
const DeviceKind kBook{"com.apple.macbook", "MacBook", "laptopcomputer"};
const DeviceKind kAllInOne{"com.apple.imac", "iMac", "desktopcomputer"};
const DeviceKind kMini{"com.apple.macmini", "Mac mini", "desktopcomputer"};
const DeviceKind kStudio{"com.apple.macstudio", "Mac Studio", "desktopcomputer"};
const DeviceKind kTower{"com.apple.macpro", "Mac Pro", "desktopcomputer"};

TEST(DeviceKind, FromTheChassisTypeFirstThenTheName) {
  const struct {
    std::optional<std::string> model, name;
    DeviceKind kind;
  } cases[] = {
      {"8", std::nullopt, kLaptop},  {"9", std::nullopt, kLaptop},  {"10", std::nullopt, kLaptop},
      {"14", std::nullopt, kLaptop}, {"31", std::nullopt, kLaptop}, {"32", std::nullopt, kLaptop},
      {"3", std::nullopt, kDesktop}, {"13", std::nullopt, kDesktop}, {"2", std::nullopt, kDesktop},
      // The model wins over the name.
      {"3", "Ana's Laptop", kDesktop},
      // A model that names no chassis leaves the name to decide.
      {"99", "Ana's Laptop", kLaptop}, {"ten", "Studio Desktop", kDesktop}, {"", "old notebook", kLaptop},
      {std::nullopt, "WORKSTATION 2", kDesktop},
      // Table order: the laptop's words are tried first.
      {std::nullopt, "desktop replacement laptop", kLaptop},
      {std::nullopt, "Edit Bay", kNone}, {std::nullopt, std::nullopt, kNone},
      // The family rows, after the two kinds, in any letter case.
      {std::nullopt, "Ana's MacBook Pro", kPro}, {std::nullopt, "MACBOOK AIR (2)", kAir},
      {std::nullopt, "old macbook", kBook}, {std::nullopt, "Front desk iMac", kAllInOne},
      {std::nullopt, "Mac Mini server", kMini}, {std::nullopt, "render mac-mini", kMini},
      {std::nullopt, "Mac Studio", kStudio}, {std::nullopt, "Lab Mac Pro", kTower},
      // Without its space a family name is only the plain family's word.
      {std::nullopt, "anas-macbookpro", kBook},
      // Earlier rows win: the family all-in-one before the tower, the two kinds before any family.
      {std::nullopt, "imac beside the mac pro", kAllInOne}, {std::nullopt, "MacBook Pro laptop", kLaptop},
      // A chassis type still decides over a family name.
      {"3", "Ana's MacBook Pro", kDesktop},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DeviceKind::forModel(c.model, c.name), c.kind) << c.model.value_or("-") << " " << c.name.value_or("-");
  }
  EXPECT_EQ(kNone.symbol, "display");
}

TEST(DeviceKind, HardwareModelIsTheFilesTrimmedText) {
  pelk::testing::TempDir dir;
  EXPECT_EQ(DeviceKind::hardwareModel(dir.write("a", "10\n")), std::string("10"));
  EXPECT_EQ(DeviceKind::hardwareModel(dir.write("b", " \n")), std::nullopt);
  EXPECT_EQ(DeviceKind::hardwareModel(dir.join("missing")), std::nullopt);
}

}  // namespace
}  // namespace pelk::app::views

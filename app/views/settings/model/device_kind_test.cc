// The kind of a device from a chassis type or its name, and the chassis type read from the
// firmware's file.
#include "app/views/settings/model/device_kind.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace pelk::app::views {
namespace {

const DeviceKind kLaptop{"portable", "Laptop", "laptopcomputer"};
const DeviceKind kDesktop{"desktop", "Desktop", "desktopcomputer"};
const DeviceKind kNone{};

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

// The drives a disk other than the cache root's is recorded for: exactly those that may hold files
// on this computer.
#include "app/views/firstrun/model/drives_to_place.h"

#include <gtest/gtest.h>

namespace pelk::app::views::firstrun {
namespace {

models::DriveSpace space(const std::string& id, uint64_t resident) {
  models::DriveSpace s;
  s.id = id;
  s.resident = resident;
  s.keptOffline = 7;  // only the bytes here count
  return s;
}

TEST(DrivesToPlaceTest, KeepsTheDrivesThatMayHoldFilesHere) {
  const std::vector<std::string> ids = {"a", "b", "c", "d"};
  const std::map<std::string, models::DriveSpace> figures = {{"a", space("a", 0)}, {"b", space("b", 4096)},
                                                             {"d", space("d", 0)}};
  const struct {
    const char* name;
    std::optional<std::map<std::string, models::DriveSpace>> perDrive;
    std::vector<std::string> placed;
  } cases[] = {
      {"figures unknown: every drive may hold files", std::nullopt, ids},
      {"bytes here, or no entry", figures, {"b", "c"}},
      {"nothing known of any drive", std::map<std::string, models::DriveSpace>{}, ids},
  };
  for (const auto& c : cases) EXPECT_EQ(drivesToPlace(ids, c.perDrive), c.placed) << c.name;
  EXPECT_TRUE(drivesToPlace({}, figures).empty());
}

}  // namespace
}  // namespace pelk::app::views::firstrun

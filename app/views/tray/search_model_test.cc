// The search model as the application makes it: its starting values, and each published field
// saying so once when it changes and not when it is set to what it holds.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "app/views/tray/search_model.h"

namespace pelk::app::views {
namespace {

// The client is there for its address: the model must hand back the very pointer it was given, and
// no request is sent through it.
TEST(SearchModel, StartsEmptyAndCleanOnTheGivenClient) {
  const DaemonClient fleet("/run/pelk/pelkos.sock", 30);
  SearchModel model(&fleet);
  EXPECT_EQ(model.query(), "");
  EXPECT_TRUE(model.hits().empty());
  EXPECT_EQ(model.note(), std::nullopt);
  EXPECT_TRUE(model.ranClean());
  EXPECT_EQ(model.summary(), "");
  EXPECT_TRUE(model.folders().empty());
  EXPECT_FALSE(model.more);
  EXPECT_EQ(model.client(), &fleet);
  EXPECT_EQ(model.log().category(), "host");
  // A model without a client is allowed, and client() then returns null, so callers have to check
  // it.
  EXPECT_EQ(SearchModel(nullptr).client(), nullptr);
}

// Drives each setter through a table of steps and counts the signals per field name, so one loop
// checks both the signal that must come and those that must not.
TEST(SearchModel, EachFieldSaysOnceWhenItChanges) {
  SearchModel model(nullptr);
  std::map<std::string, int> told;
  // Returns a slot that holds `told` by reference and the name by value, since the slot outlives
  // the call that made it.
  const auto count = [&](const char* name) { return [&told, name] { ++told[name]; }; };
  QObject::connect(&model, &SearchModel::queryChanged, count("query"));
  QObject::connect(&model, &SearchModel::hitsChanged, count("hits"));
  QObject::connect(&model, &SearchModel::noteChanged, count("note"));
  QObject::connect(&model, &SearchModel::ranCleanChanged, count("ranClean"));
  QObject::connect(&model, &SearchModel::summaryChanged, count("summary"));
  QObject::connect(&model, &SearchModel::foldersChanged, count("folders"));

  struct Step {
    const char* field;
    std::function<void()> set;
  };
  const SearchHit hit{42, 7, 1200, 1'700'000'000'000, 0x08, "cut.mov"};
  // Each value differs from the field's starting one, or the first set would raise nothing:
  // ranClean starts true, so its step sets false.
  const Step steps[] = {
      {"query", [&] { model.setQueryText(QStringLiteral("cut")); }},
      {"hits", [&] { model.setHits({hit}); }},
      {"note", [&] { model.setNote("The search stopped early."); }},
      {"ranClean", [&] { model.setRanClean(false); }},
      {"summary", [&] { model.setSummary("1 file"); }},
      {"folders", [&] { model.setFolders({{7, "Footage"}}); }},
  };
  for (const Step& step : steps) {
    step.set();
    // The second call passes an equal value and must stay silent, leaving the count at 1.
    step.set();
    // Comparing the whole map also fails the step if another field's signal fired, as that would
    // add a second key.
    EXPECT_EQ(told, (std::map<std::string, int>{{step.field, 1}})) << step.field;
    told.clear();
  }
  EXPECT_EQ(model.query(), "cut");
  EXPECT_EQ(model.hits(), std::vector<SearchHit>{hit});
  EXPECT_EQ(model.noteText(), QStringLiteral("The search stopped early."));
  EXPECT_EQ(model.folders().at(7), "Footage");
  // With no note, noteText() gives an empty string, which Qt compares equal to a null QString.
  model.setNote(std::nullopt);
  EXPECT_EQ(model.noteText(), QString());
}

}  // namespace
}  // namespace pelk::app::views

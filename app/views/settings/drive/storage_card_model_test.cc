// The storage card's model over a scripted service: what it sends and shows once answered, also when
// the card goes before the answer. None of its calls is ever handed to QML, whose collector would
// free it: the leak check of the sanitizer build finds a call nobody frees.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "app/account/testing/qt_loop.h"
#include "app/views/settings/drive/storage_card_model.h"
#include "app/views/settings/drive/testing/scripted_drive_service.h"

namespace pelk::app::views {
namespace {

using account::testing::guiApp;
using account::testing::spinUntil;

DriveSettingsValue footage(std::optional<int64_t> own) {
  DriveSettings d;
  d.id = "d-1";
  d.name = "Footage";
  d.appDefault.name = "Home";
  d.used = 48'000'000'000;
  d.sharedLimitGB = 60;
  d.maxLimitGB = 300;
  d.ownLimitGB = own;
  return DriveSettingsValue(std::move(d));
}

void freeWhatWasLeft() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST(StorageCardModel, ItsCallsAreAnsweredAndFreed) {
  guiApp();
  testing::ScriptedDriveService service;
  StorageCardModel card;
  card.setService(&service);
  card.setDrive(footage(80));
  card.setGB(30);
  service.setProperty("holding", true);
  card.save();
  EXPECT_TRUE(card.saving());
  service.setProperty("holding", false);
  service.release();
  ASSERT_TRUE(spinUntil([&] { return !card.saving(); }));
  EXPECT_EQ(card.shownLimitGB(), 30);
  EXPECT_FALSE(card.needsSave());

  card.setOwn(false);
  EXPECT_TRUE(card.saving());
  ASSERT_TRUE(spinUntil([&] { return !card.saving(); }));
  EXPECT_FALSE(card.ownOn());
  card.useDefaultDisk();
  ASSERT_TRUE(spinUntil([&] { return card.outcome().isValid(); }));
  freeWhatWasLeft();
  EXPECT_EQ(service.calls, (std::vector<std::string>{"setDriveLimit d-1 30", "setDriveLimit d-1 none",
                                                     "answerAwayDisk d-1 1"}));
}

TEST(StorageCardModel, ACardGoneBeforeItsAnswerHearsNothing) {
  guiApp();
  testing::ScriptedDriveService service;
  auto card = std::make_unique<StorageCardModel>();
  card->setService(&service);
  card->setDrive(footage(80));
  service.setProperty("holding", true);
  card->save();
  card.reset();
  service.release();
  freeWhatWasLeft();
  EXPECT_EQ(service.calls, std::vector<std::string>{"setDriveLimit d-1 80"});
}

}  // namespace
}  // namespace pelk::app::views

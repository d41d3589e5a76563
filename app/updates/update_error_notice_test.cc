/*
 * Takes one notice through two errors in a row, an OK and a third error, checking the texts after
 * each error and how often `brought` has fired.
 */
#include "app/updates/update_error_notice.h"

#include <gtest/gtest.h>

#include "app/account/testing/qt_loop.h"

namespace pelk::app::updates {
namespace {

TEST(UpdateErrorNoticeTest, TheAlertReadsTheErrorAndTheLatestReplacesIt) {
  account::testing::guiApp();
  UpdateErrorNotice notice;
  int brought = 0;
  QObject::connect(&notice, &UpdateErrorNotice::brought, [&] { ++brought; });
  const struct {
    const char* name;
    QString description, suggestion;
    QString message, informative;
  } cases[] = {
      {"no suggestion", "update refused: invalid signature (E3001)", "", "Update Error!",
       "update refused: invalid signature (E3001)"},
      {"a suggestion", "The update feed could not be read.", "Check the connection and try again.",
       "The update feed could not be read.", "Check the connection and try again."},
  };
  // The notice is shared and nothing dismisses it between rounds, so the second case replaces an
  // alert that is still up.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    notice.show(c.description, c.suggestion);
    EXPECT_TRUE(notice.shown());
    EXPECT_EQ(notice.message(), c.message);
    EXPECT_EQ(notice.informative(), c.informative);
  }
  // Each error brought a fresh alert to the front, the second over the first.
  EXPECT_EQ(brought, 2);

  notice.okPressed();
  EXPECT_FALSE(notice.shown());
  // Without a second argument the suggestion is empty, so the fixed headline returns; `brought`
  // goes from 2 to 3 because the dismissal itself does not fire it.
  notice.show("update refused: not newer than the installed version (E4006)");
  EXPECT_TRUE(notice.shown());
  EXPECT_EQ(notice.message(), "Update Error!");
  EXPECT_EQ(brought, 3);
}

}  // namespace
}  // namespace pelk::app::updates

// The account views' worked-out texts over waiting devices with real keys and nonces.
#include "app/account/account_view_texts.h"

#include <gtest/gtest.h>

#include "app/account/approval_code.h"
#include "app/account/testing/waiting_device.h"

namespace pelk::app::account {
namespace {

using testing::waitingDevice;

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, which a plain char can hold.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Six is the only length that is split; five and seven come back unchanged. An empty code is
// spoken as "Code" with no trailing space.
TEST(AccountViewTexts, WaitingCodeShownAndSpoken) {
  const struct {
    std::string code, shown, spoken;
  } cases[] = {
      {"ABCDEF", "ABC DEF", "Code A B C D E F"},
      {"ABCDE", "ABCDE", "Code A B C D E"},
      {"ABCDEFG", "ABCDEFG", "Code A B C D E F G"},
      {"", "", "Code"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shownApprovalCode(c.code), c.shown) << c.code;
    EXPECT_EQ(spokenApprovalCode(c.code), c.spoken) << c.code;
  }
}

TEST(AccountViewTexts, TheTypedCodeChecksAgainstTheDevicesKey) {
  const Approvals::Pending device = waitingDevice(7);
  const std::string code = approvalCode(device.recipient, device.nonce);
  // Each 0 as O, the ones as I and L by turns.
  std::string letters = code;
  bool eye = true;
  for (char& c : letters) {
    if (c == '0') c = 'O';
    if (c == '1') {
      c = eye ? 'I' : 'l';
      eye = !eye;
    }
  }
  std::string lastWrong = code;
  // Picks Z unless the code already ends in Z, so the altered code differs from the real one
  // whatever the key and nonce give.
  lastWrong[5] = lastWrong[5] == 'Z' ? 'Y' : 'Z';
  // The two flags are not opposites: two or five characters neither match nor bring up the
  // sentence, as the person may still be typing.
  const struct {
    std::string what, typed;
    bool matches;
    bool mismatchShown;
  } cases[] = {
      {"as shown", code, true, false},
      {"lower case with a hyphen after the third", lower(code.substr(0, 3)) + "-" + lower(code.substr(3)), true, false},
      {"O for 0 and I or L for 1", letters, true, false},
      {"spaces and a tab", " " + code.substr(0, 3) + "\t" + code.substr(3) + " ", true, false},
      {"six with the last wrong", lastWrong, false, true},
      {"two typed", code.substr(0, 2), false, false},
      {"five typed", code.substr(0, 5), false, false},
      {"seven typed", code + "Q", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Approvals::codeMatches(device, c.typed), c.matches) << c.what << ": " << c.typed;
    const auto line = codeMismatchLine(device, c.typed);
    EXPECT_EQ(line.has_value(), c.mismatchShown) << c.what;
    if (line) {
      EXPECT_EQ(*line, "That isn't the code on Studio Laptop. Type the six characters it shows.");
    }
  }

  // A device listed under a name that is not its key's: its own code never matches.
  Approvals::Pending impostor = device;
  // Only the key changes; the listed recipient and the nonce stay those the code was made from. A
  // check that went by the listed recipient would still accept the code, so this fails unless
  // codeMatches works from the key itself.
  impostor.sealingPublic = waitingDevice(9).sealingPublic;
  EXPECT_FALSE(Approvals::codeMatches(impostor, code));
  EXPECT_TRUE(codeMismatchLine(impostor, code));
  EXPECT_TRUE(codeMismatchLine(impostor, lower(code)));
}

TEST(AccountViewTexts, TheAskLine) {
  EXPECT_EQ(askForCodeLine(waitingDevice(3)),
            "Ask ana@example.test for the code on Studio Laptop. If nobody is setting up a device, decline it.");
}

TEST(AccountViewTexts, FinishedAnswersInOrderOfDeviceWithThosePendingHidden) {
  const std::map<std::string, std::string> results = {
      {"dev_c", "C is added."}, {"dev_a", "A is added."}, {"dev_b", "B was declined."}};
  Approvals::Pending waitingAgain = waitingDevice(1);
  // Gives the waiting device the ID of a finished answer, so dev_b is in both lists. Its old
  // sentence is hidden while it waits, and shown when there is no pending list.
  waitingAgain.id = "dev_b";
  EXPECT_EQ(shownResultIDs(results, std::nullopt), (std::vector<std::string>{"dev_a", "dev_b", "dev_c"}));
  EXPECT_EQ(shownResultIDs(results, std::vector<Approvals::Pending>{waitingAgain}),
            (std::vector<std::string>{"dev_a", "dev_c"}));
  EXPECT_TRUE(shownResultIDs({}, std::nullopt).empty());
}

}  // namespace
}  // namespace pelk::app::account

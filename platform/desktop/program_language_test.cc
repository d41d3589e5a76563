#include "platform/desktop/program_language.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>

#include "platform/desktop/type_descriptions.h"

namespace pelk::desktop {
namespace {

// A session in Arabic: the program still draws English words and Western digits, and the kinds
// of files it names come from the type database in English.
TEST(ProgramLanguage, ASessionInAnotherLanguageLeavesTheProgramsWordsAndDigitsEnglish) {
  QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
  const std::optional<std::string> arabic = typeDescription("mov");
  useProgramLanguage();
  EXPECT_EQ(QLocale().toString(1234), QStringLiteral("1,234"));
  EXPECT_EQ(QLocale().textDirection(), Qt::LeftToRight);
  const std::optional<std::string> kind = typeDescription("mov");
  ASSERT_TRUE(kind.has_value());
  EXPECT_EQ(*kind, "QuickTime video");
  // The database does speak Arabic, so the line above is the program's choice, not its only word.
  EXPECT_NE(arabic, kind);
  QLocale::setDefault(QLocale::system());
}

}  // namespace
}  // namespace pelk::desktop

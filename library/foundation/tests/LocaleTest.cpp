/*
 * Checks how locale identifiers are built and split and which format settings each locale yields.
 * Fixed English and Dutch settings are compared with those of the user's locale, which a scope
 * object replaces for a while. The user's settings serve as the default for identifier 0, while
 * the English ones stay constant.
 */
#include "foundation/Locale.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(Locale, IdentifiersCombineAndSplit) {
  // The second part is shifted ten bits: 1 * 1024 + 9 = 1033. Splitting keeps the low 16 bits, so
  // 0x10409 gives 0x0409.
  EXPECT_EQ(MakeLCID(MakeLangID(9, 1), 0), 1033u);
  EXPECT_EQ(MakeLCID(MakeLangID(19, 1), 0), 0x0413u);
  EXPECT_EQ(LangIDFromLCID(0x10409), 0x0409);
}

TEST(Locale, EnglishAndDutchSettings) {
  const auto& En = EnglishFormatSettings();
  EXPECT_EQ(En.DecimalSeparator, '.');
  EXPECT_EQ(En.ThousandSeparator, ',');
  EXPECT_EQ(En.ShortMonthNames[0], "Jan");
  EXPECT_EQ(En.ShortMonthNames[11], "Dec");
  EXPECT_EQ(LocaleFormatSettings(EnglishLCID).DecimalSeparator, '.');
  EXPECT_EQ(LocaleFormatSettings(DutchLCID).DecimalSeparator, ',');
}

TEST(Locale, UserDefaultCanBeReplacedAndRestored) {
  TFormatSettings Comma = EnglishFormatSettings();
  Comma.DecimalSeparator = ',';
  Comma.ThousandSeparator = '.';
  // Remembered instead of assumed, because the user's locale depends on the machine.
  char Before = UserDefaultFormatSettings().DecimalSeparator;
  {
    TScopedUserFormatSettings Scope(Comma);
    EXPECT_EQ(UserDefaultFormatSettings().DecimalSeparator, ',');
    EXPECT_EQ(LocaleFormatSettings(0).DecimalSeparator, ',');
    // The English settings never follow the user's locale.
    EXPECT_EQ(EnglishFormatSettings().DecimalSeparator, '.');
    TFormatSettings R;
    DefaultFormatSettingsWithSeparators('.', '\0', R);
    EXPECT_EQ(R.DecimalSeparator, '.');
    EXPECT_EQ(R.ThousandSeparator, '\0');
  }
  EXPECT_EQ(UserDefaultFormatSettings().DecimalSeparator, Before);
}

TEST(Locale, PosixLocaleNamesFallBackToEnglish) {
  EXPECT_EQ(FormatSettingsFromPosixLocale("C").DecimalSeparator, '.');
  EXPECT_EQ(FormatSettingsFromPosixLocale("no_such_LOCALE.xyz").ShortMonthNames[0], "Jan");
}

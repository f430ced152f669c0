// Runs a test once under the English (United States) user locale and once under
// a user locale with a decimal comma, so that conversions that must not follow
// the user's locale are caught when they do.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/Locale.h"

namespace quorvel::testhelpers {

// A user locale with "," as decimal and "." as thousands separator.
inline TFormatSettings CommaDecimalSettings() {
  TFormatSettings FS = EnglishFormatSettings();
  FS.DecimalSeparator = ',';
  FS.ThousandSeparator = '.';
  FS.ListSeparator = ';';
  return FS;
}

enum class TUserLocale { EnglishUS, CommaDecimal };

inline std::string UserLocaleName(const ::testing::TestParamInfo<TUserLocale>& Info) {
  return Info.param == TUserLocale::EnglishUS ? "EnglishUS" : "CommaDecimal";
}

// Fixture base: the parameter picks the user locale installed for the test.
class UserLocaleTest : public ::testing::TestWithParam<TUserLocale> {
 protected:
  void SetUp() override {
    FScope = std::make_unique<TScopedUserFormatSettings>(GetParam() == TUserLocale::EnglishUS ? EnglishFormatSettings()
                                                                                              : CommaDecimalSettings());
  }
  void TearDown() override { FScope.reset(); }
  bool CommaLocale() const { return GetParam() == TUserLocale::CommaDecimal; }

 private:
  std::unique_ptr<TScopedUserFormatSettings> FScope;
};

}  // namespace quorvel::testhelpers

// Instantiates a UserLocaleTest-derived suite for both user locales.
#define QUORVEL_BOTH_USER_LOCALES(Suite)                                                         \
  INSTANTIATE_TEST_SUITE_P(Locales, Suite,                                                       \
                           ::testing::Values(::quorvel::testhelpers::TUserLocale::EnglishUS,     \
                                             ::quorvel::testhelpers::TUserLocale::CommaDecimal), \
                           ::quorvel::testhelpers::UserLocaleName)

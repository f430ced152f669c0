#include "foundation/accounts/ManualAnalysisUser.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

const char* const SecretDigest = "5ebe2294ecd0e0f08eab7690d2a6ee69";  // MD5 of "secret"

TManualAnalysisUser Ann() {
  TManualAnalysisUser U;
  U.SetName("ann");
  U.SetPassword(TManualAnalysisUser::PasswordDigest("secret"));
  U.SetFileExt(".ann");
  U.SetFullName("Ann Smith");
  return U;
}

}  // namespace

TEST(ManualAnalysisUser, LineRoundTrip) {
  const TManualAnalysisUser U = Ann();
  EXPECT_TRUE(U.Modified());
  EXPECT_EQ(U.PasswordMD5(), SecretDigest);
  EXPECT_EQ(U.ToCSV(), std::string("\"ann\",") + SecretDigest + ",\".ann\",\"Ann Smith\",9251FFF2");
  EXPECT_TRUE(U.IsValid());
  EXPECT_TRUE(U.MatchesPassword("secret"));
  EXPECT_FALSE(U.MatchesPassword("Secret"));

  TManualAnalysisUser Read;
  Read.FromCSV(U.ToCSV());
  EXPECT_FALSE(Read.Modified());
  EXPECT_TRUE(Read.IsValid());
  EXPECT_EQ(Read.ToCSV(), U.ToCSV());
  EXPECT_EQ(Read.FullName(), "Ann Smith");

  // An equal value changes nothing; another one marks the account and keeps it valid.
  Read.SetName("ann");
  EXPECT_FALSE(Read.Modified());
  Read.SetName("Ann");
  EXPECT_TRUE(Read.Modified());
  EXPECT_TRUE(Read.IsValid());
}

TEST(ManualAnalysisUser, LinesThatAreNoValidAccount) {
  const std::string Good = Ann().ToCSV();
  std::string Tampered = Good;
  Tampered[Tampered.find("Smith")] = 's';
  struct TCase {
    std::string Line;
    bool Valid;
  };
  const std::vector<TCase> Cases = {
      {Good, true},
      {Tampered, false},                                                            // one changed character
      {std::string("\"ann\",") + SecretDigest + ",\".ann\",\"Ann Smith\"", false},  // four fields: no check value
      {"", false},
      {std::string("\"  \",") + SecretDigest + ",\"\",\"\",", false},  // blank name
      {"\"ann\",abc,\".ann\",\"Ann Smith\",00000000", false},          // digest of another length
      {"\"unterminated", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Line);
    TManualAnalysisUser U;
    U.FromCSV(C.Line);
    EXPECT_EQ(U.IsValid(), C.Valid);
  }
}

TEST(ManualAnalysisUser, FieldsAsTheLineCutsThem) {
  TManualAnalysisUser U;
  U.FromCSV("\"a,b\",d,,\"x\"\"y\",CV,extra");
  EXPECT_EQ(U.Name(), "a,b");
  EXPECT_EQ(U.PasswordMD5(), "d");
  EXPECT_EQ(U.FileExt(), "");  // the lone comma
  EXPECT_EQ(U.FullName(), "x\"\"y");
  EXPECT_EQ(U.CheckValue(), "CV");
  // Fields the line lacks keep their values; the check value is always emptied.
  U.FromCSV("\"b\"");
  EXPECT_EQ(U.Name(), "b");
  EXPECT_EQ(U.PasswordMD5(), "d");
  EXPECT_EQ(U.CheckValue(), "");
  // A hostile line for the quoted form ends without a long search.
  U.FromCSV("\"" + std::string(20000, 'a') + "\"\"" + std::string(20000, '"'));
}

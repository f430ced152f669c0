/*
 * Checks how a list of accounts travels through the numbered User keys of the ManualAnalysisUsers
 * section in a settings store. The fixture binds an empty list to a store whose program layer is
 * an ini file in a temporary folder. Save writes the accounts as lines into that file, Reload
 * makes the store read it again, and Load rebuilds the accounts from the lines that are valid.
 * IsChanged compares the list with the stored lines, so it also reports a line that Load left out.
 */
#include "foundation/accounts/ManualAnalysisUserList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SettingsTestStore.h"
#include "testkit/TempFolder.h"
#include "xml/XMLTestSupport.h"

using namespace quorvel;
using testsupport::ReadWholeFile;
using testsupport::TTempFolder;
using testsupport::TTestSettingsStore;

namespace {

void AddAccount(TManualAnalysisUserList& List, const std::string& Name, const std::string& Password,
                const std::string& FullName) {
  // Add returns the entry's index and GetUser a reference, so the setters below change the account
  // inside the list.
  TManualAnalysisUser& U = List.GetUser(List.Add(Name));
  U.SetPassword(TManualAnalysisUser::PasswordDigest(Password));
  U.SetFileExt("." + Name);
  U.SetFullName(FullName);
}

// Tells an absent key ("<missing>") from a key with an empty value (""), a difference the test of
// removed accounts relies on.
std::string Stored(const TCustomSettingsStorage& Store, const std::string& Key) {
  std::string Value = "<missing>";
  if (!Store.ReadString(Key, Value, slProgram)) return "<missing>";
  return Value;
}

class ManualAnalysisUserListTest : public testing::Test {
 protected:
  void SetUp() override {
    IniName = Temp.MakeFile("quorvel.ini", "[Main]\r\nFileVersion=2\r\n");
    ASSERT_TRUE(Store.LoadLayerFromFile(IniName, slProgram, false));
    Users.SetSettingsStore(&Store);
  }
  // The program file as another process would see it, loaded afresh.
  void Reload() { ASSERT_TRUE(Store.LoadLayerFromFile(IniName, slProgram, false)); }

  // Members are destroyed in reverse order, so Users goes before the Store it was given a pointer
  // to.
  TTempFolder Temp;
  std::string IniName;
  TTestSettingsStore Store;
  TManualAnalysisUserList Users;
};

}  // namespace

TEST_F(ManualAnalysisUserListTest, SavedAccountsLoadBack) {
  AddAccount(Users, "ann", "secret", "Ann Smith");
  AddAccount(Users, "bob", "pw", "Bob Jones");
  EXPECT_EQ(Users.Add("ANN"), 0);  // names are unique without regard to case
  EXPECT_TRUE(Users.IsChanged());  // never loaded
  ASSERT_TRUE(Users.Save(slProgram));
  Reload();
  EXPECT_EQ(Stored(Store, "ManualAnalysisUsers/User0"), Users.GetUser(0).ToCSV());
  EXPECT_NE(ReadWholeFile(IniName).find("User1=\"bob\""), std::string::npos);

  TManualAnalysisUserList Again;
  Again.SetSettingsStore(&Store);
  ASSERT_TRUE(Again.Load(slProgram));
  ASSERT_EQ(Again.Count(), 2);
  EXPECT_EQ(Again.Layer(), slProgram);
  EXPECT_EQ(Again.GetUser(1).FullName(), "Bob Jones");
  EXPECT_TRUE(Again.GetUser(1).MatchesPassword("pw"));
  EXPECT_FALSE(Again.IsChanged());
  Again.GetUser(0).SetFullName("Ann Smith-Brown");
  EXPECT_TRUE(Again.IsChanged());
  Again.Delete(0);
  EXPECT_TRUE(Again.IsChanged());
  // One account is left after the deletion, so index 1 is out of range.
  EXPECT_THROW(Again.GetUser(1), ERangeError);
}

TEST_F(ManualAnalysisUserListTest, ATamperedLineVanishesOnLoad) {
  AddAccount(Users, "ann", "secret", "Ann Smith");
  AddAccount(Users, "bob", "pw", "Bob Jones");
  ASSERT_TRUE(Users.Save(slProgram));
  std::string Text = ReadWholeFile(IniName);
  // The search respects case, so it passes over the account name "bob" and hits the full name. The
  // line's check value was made for "Bob Jones" and does not fit "Rob Jones".
  Text[Text.find("Bob Jones")] = 'R';  // one changed character of the full name
  Temp.MakeFile("quorvel.ini", Text);
  Reload();
  ASSERT_TRUE(Users.Load(slProgram));
  ASSERT_EQ(Users.Count(), 1);
  EXPECT_EQ(Users.GetUser(0).Name(), "ann");
  EXPECT_TRUE(Users.IsChanged());  // the stored line no longer matches the list
}

TEST_F(ManualAnalysisUserListTest, LinesOfRemovedAccountsStayEmpty) {
  for (const char* Name : {"a", "b", "c", "d"}) AddAccount(Users, Name, Name, Name);
  ASSERT_TRUE(Users.Save(slProgram));
  Users.Delete(3);
  Users.Delete(2);
  ASSERT_TRUE(Users.Save(slProgram));
  Reload();
  // Saving two accounts over four blanks User2 and User3 but keeps their keys. User4 was never
  // written, so it is the key that ends the loop in Load.
  EXPECT_EQ(Stored(Store, "ManualAnalysisUsers/User2"), "");
  EXPECT_EQ(Stored(Store, "ManualAnalysisUsers/User3"), "");
  EXPECT_EQ(Stored(Store, "ManualAnalysisUsers/User4"), "<missing>");
  ASSERT_TRUE(Users.Load(slProgram));  // empty lines are skipped, the loop goes on
  EXPECT_EQ(Users.Count(), 2);
  EXPECT_FALSE(Users.IsChanged());
}

TEST_F(ManualAnalysisUserListTest, InvalidLinesAreSkipped) {
  const std::string Good = [] {
    TManualAnalysisUser U;
    U.SetName("ann");
    U.SetPassword(TManualAnalysisUser::PasswordDigest("x"));
    return U.ToCSV();
  }();
  // User0 has four fields and no check value, User1 is empty and User3 is no account line. User4
  // is absent, which ends the reading before the good User5.
  Temp.MakeFile("quorvel.ini",
                "[ManualAnalysisUsers]\r\nUser0=\"four\",5ebe2294ecd0e0f08eab7690d2a6ee69,\"\",\"\"\r\n"
                "User1=\r\nUser2=" +
                    Good + "\r\nUser3=garbage\r\nUser5=" + Good + "\r\n");
  Reload();
  ASSERT_TRUE(Users.Load(slProgram));
  ASSERT_EQ(Users.Count(), 1);  // User5 lies after the first missing key
  EXPECT_EQ(Users.GetUser(0).Name(), "ann");
}

TEST_F(ManualAnalysisUserListTest, AFailedWriteIsReported) {
  AddAccount(Users, "ann", "secret", "Ann Smith");
  ASSERT_TRUE(Store.LoadLayerFromFile(IniName, slProgram, true));  // a read-only program file
  EXPECT_FALSE(Users.Save(slProgram));
  EXPECT_FALSE(Users.Save(16));  // a layer that does not exist

  ::chmod(IniName.c_str(), 0444);
  if (::access(IniName.c_str(), W_OK) != 0) {  // root may write anyway
    // Loaded as writable this time, so the refusal has to come from the file's permissions and not
    // from the read-only flag.
    Reload();
    EXPECT_FALSE(Users.Save(slProgram));
  }

  TManualAnalysisUserList Unbound;
  Unbound.Add("x");
  EXPECT_FALSE(Unbound.Load(slProgram));
  EXPECT_FALSE(Unbound.Save(slProgram));
  EXPECT_FALSE(Unbound.IsChanged());
  EXPECT_EQ(Unbound.Count(), 0);  // Load empties the list first
}

/*
 * Tests a store that keeps settings in separate layers and picks among them with a bit mask. Small
 * INI texts or temporary files are loaded into the layers, which are then read, written, compared
 * and synchronised. The layer values are bits, 1 for the defaults, 2 for the program and 4 for the
 * user, and the higher bit wins on reading. Assign needs layers that are already loaded in its
 * target.
 */
#include "foundation/settings/SettingsStorage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "testkit/FileBytes.h"
#include "testkit/TempFolder.h"

using namespace quorvel;
using testsupport::ReadWholeFile;
using testsupport::TTempFolder;

namespace {

// A layered store with public construction (the program's own adds the key converter).
class TTestSettings : public TCustomSettingsINIStorage {};

struct TRead {
  bool Found;
  std::string Value;
  bool operator==(const TRead&) const = default;
};

// Starts from "junk" so that a miss has to clear the value: a failed ReadString is expected to
// leave an empty string, not the caller's old text.
TRead Read(const TCustomSettingsStorage& S, const std::string& Key, TSettingsLayerMask Mask) {
  TRead R{false, "junk"};
  R.Found = S.ReadString(Key, R.Value, Mask);
  return R;
}

}  // namespace

TEST(SettingsStorage, TheHighestLayerInTheMaskWins) {
  TTestSettings S;
  ASSERT_TRUE(S.LoadLayerFromStrings({"[A]", "x=1", "y=d"}, slDefaults));
  ASSERT_TRUE(S.LoadLayerFromStrings({"[A]", "x=2"}, slProgram));
  ASSERT_TRUE(S.LoadLayerFromStrings({"[A]", "y="}, slUser));
  struct TCase {
    std::string Key;
    TSettingsLayerMask Mask;
    TRead Expected;
  };
  // Mask 5 leaves out the program layer, so x is 1 from the defaults; 4 asks the user layer alone,
  // which has no x. Bits beyond the three layers are ignored, as 255 shows. The user's empty y
  // hides the default d, because an empty value is still a value.
  const std::vector<TCase> Cases{
      {"A/x", 7, {true, "2"}},   {"A/x", 5, {true, "1"}}, {"A/x", 4, {false, ""}}, {"A/x", 0, {false, ""}},
      {"A/x", 255, {true, "2"}}, {"A/y", 7, {true, ""}},  {"A/y", 3, {true, "d"}}, {"A/x/z", 7, {false, ""}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Key + " mask " + std::to_string(C.Mask));
    EXPECT_EQ(Read(S, C.Key, C.Mask), C.Expected);
  }
  // Neither 8 nor 16 is a layer: the calls refuse through their result and do not throw, and such
  // a layer counts as read-only.
  EXPECT_FALSE(S.LoadLayerFromStrings({"[A]"}, 8));
  EXPECT_EQ(S.GetLayer(8), nullptr);
  EXPECT_TRUE(S.IsLayerReadOnly(8));
  EXPECT_FALSE(S.WriteString("A/x", "3", 8));
  EXPECT_FALSE(S.DeleteKey("A/x", 16));
  std::vector<std::string> List{"junk"};
  S.ReadSectionKeys("A", List, 8);
  EXPECT_TRUE(List.empty());
  S.ReadSectionKeys("a", List, slDefaults);
  EXPECT_EQ(List, (std::vector<std::string>{"A/x", "A/y"}));
}

TEST(SettingsStorage, LoadingFromFilesFiresTheEvents) {
  TTempFolder Tmp;
  const std::string Name = Tmp.MakeFile("u.ini", "[A]\nx=1\n");
  TTestSettings S;
  std::vector<std::string> Events;
  S.OnBeforeLoadLayer = [&](TCustomSettingsStorage&, TSettingsLayer L, const std::string& F) {
    Events.push_back("before " + std::to_string(L) + " " + F);
  };
  S.OnAfterLoadLayer = [&](TCustomSettingsStorage&, TSettingsLayer L, const std::string& F) {
    Events.push_back("after " + std::to_string(L) + " " + F);
  };
  EXPECT_FALSE(S.LoadLayerFromFile(Name, 8, false));
  EXPECT_TRUE(S.LoadLayerFromFile(Name, slUser, false));
  // The before event fires even for the refused layer 8; the after event needs a load that
  // succeeded.
  EXPECT_EQ(Events, (std::vector<std::string>{"before 8 " + Name, "before 4 " + Name, "after 4 " + Name}));
  EXPECT_EQ(S.GetLayerFileName(slUser), Name);
  EXPECT_NE(dynamic_cast<TKeyValueStorageIniFile*>(S.GetLayer(slUser)), nullptr);
  EXPECT_FALSE(S.IsLayerReadOnly(slUser));

  // The layer saves every change at once although the store's AutoSave is off.
  EXPECT_FALSE(S.AutoSave());
  EXPECT_TRUE(S.WriteString("A/y", "2", slUser));
  EXPECT_EQ(ReadWholeFile(Name), "[A]\r\nx=1\r\ny=2\r\n\r\n");
  // SetAutoSave(false) holds changes back until SetAutoSave(true).
  S.SetAutoSave(false);
  EXPECT_TRUE(S.DeleteKey("A/x", slUser));
  EXPECT_EQ(ReadWholeFile(Name), "[A]\r\nx=1\r\ny=2\r\n\r\n");
  S.SetAutoSave(true);
  EXPECT_EQ(ReadWholeFile(Name), "[A]\r\ny=2\r\n\r\n");

  // A file that cannot be read: the error reaches the caller and the layer is absent.
  EXPECT_THROW(S.LoadLayerFromFile(Tmp.MakeFolder("d.ini"), slUser, false), EFOpenError);
  // The user layer loaded earlier is gone too; it does not stay as a fallback.
  EXPECT_EQ(S.GetLayer(slUser), nullptr);
  // A read-only layer refuses writes.
  EXPECT_TRUE(S.LoadLayerFromFile(Name, slProgram, true));
  EXPECT_FALSE(S.WriteString("A/y", "3", slProgram));
  EXPECT_EQ(ReadWholeFile(Name), "[A]\r\ny=2\r\n\r\n");
}

TEST(SettingsStorage, ComparesAndSynchronisesLayerByLayer) {
  TTestSettings Mine;
  TTestSettings Theirs;
  Mine.LoadLayerFromStrings({"[A]", "x=1"}, slDefaults);
  Mine.LoadLayerFromStrings({"[P]", "p=1"}, slProgram);
  Mine.LoadLayerFromStrings({"[U]", "u=1", "[Old]", "o=1"}, slUser);
  Theirs.LoadLayerFromStrings({"[A]", "x=2"}, slDefaults);
  Theirs.LoadLayerFromStrings({"[P]", "p=1"}, slProgram);
  Theirs.LoadLayerFromStrings({"[U]", "u=2"}, slUser);

  std::vector<std::string> Differences;
  EXPECT_FALSE(Mine.SameAs(Theirs, &Differences));
  // U/u differs as well but is not listed: in the user layer only Old/o, which Theirs lacks, is
  // reported at first.
  EXPECT_EQ(Differences, (std::vector<std::string>{"A/x", "Old/o"}));

  std::vector<std::string> Changes;
  Mine.SyncWith(Theirs, &Changes);
  EXPECT_EQ(Changes, (std::vector<std::string>{"A/x", "Old/o"}));
  Changes.clear();
  // With Old/o gone, the second pass reaches the differing value and carries over u=2; the stores
  // are equal only after it.
  Mine.SyncWith(Theirs, &Changes);
  EXPECT_EQ(Changes, (std::vector<std::string>{"U/u"}));
  EXPECT_TRUE(Mine.SameAs(Theirs, nullptr));

  TTestSettings Copy;
  // Assign throws on a store without layers; once each is loaded, even with no lines, it can be
  // filled.
  EXPECT_THROW(Copy.Assign(Mine), EProgram);
  for (TSettingsLayer L : {slDefaults, slProgram, slUser}) Copy.LoadLayerFromStrings({}, L);
  Copy.Assign(Mine);
  EXPECT_TRUE(Copy.SameAs(Mine, nullptr));
  EXPECT_FALSE(TTestSettings().SameAs(Mine, nullptr));
}

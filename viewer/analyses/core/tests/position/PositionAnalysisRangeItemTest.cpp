// The device table of the position sensors: the bands' text form, the refused device names, and loading,
// comparing and saving the table through settings layers in a temporary folder.
#include "viewer/analyses/core/position/PositionAnalysisRangeItem.h"

#include <gtest/gtest.h>

#include "foundation/Exceptions.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "testkit/FileBytes.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"

namespace quorvel {
namespace {

using testsupport::TTempFolder;

// This message answers a group of the right shape whose numbers cannot be used: (5,1,Left) has its
// minimum above its maximum, and 99999999999 does not fit 32 bits. The list message below it
// answers text whose shape does not match, such as "Left 1-5".
constexpr const char* ItemError = "Invalid format \"(DigiMin,DigiMax,Annotation)\"";
constexpr const char* ListError = "Invalid format \"(..,..,..)..(..,..,..)\"";

// What the text reads as ("min..max:text|..."), or the message it raised.
std::string ReadRanges(const std::string& Text) {
  // The message of a conversion error is returned in place of the ranges, so one table of strings
  // can state both outcomes. An exception of another type passes through and fails the test.
  try {
    TPositionAnalysisRangeItemList Device("D");
    Device.SetAsText(Text);
    std::string Result;
    for (int32_t I = 0; I < Device.Count(); ++I)
      Result += (I > 0 ? "|" : "") + std::to_string(Device.GetItem(I).DigiMin) + ".." +
                std::to_string(Device.GetItem(I).DigiMax) + ":" + Device.GetItem(I).Annotation;
    return Result;
  } catch (const EConvertError& E) {
    return E.what();
  }
}

TEST(PositionRanges, TextForms) {
  struct TCase {
    const char* Text;
    std::string Expected;
  };
  // Equal bounds are accepted, text between two groups is skipped, and blank text gives an empty
  // table without an error. An annotation may hold letters, digits, spaces and underscores, but a
  // hyphen or an empty annotation is refused. One bad group is enough to refuse the text, even
  // after a good one.
  const TCase Cases[] = {
      {"(1,5,Left)(6,10,Supine)", "1..5:Left|6..10:Supine"},
      {"(5,1,Left)", ItemError},
      {"(3,3,On back)", "3..3:On back"},
      {"(-10,-2,Left_side)(0,0,7)", "-10..-2:Left_side|0..0:7"},
      {"(1,5,Left) junk (6,10,Supine)", "1..5:Left|6..10:Supine"},
      {"   ", ""},
      {"", ""},
      {"Left 1-5", ListError},
      {"(1,5,Le-ft)", ListError},
      {"(1,5,)", ListError},
      {"(1,5,Left)(9,2,Right)", ItemError},
      {"(99999999999,99999999999,Big)", ItemError},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(ReadRanges(C.Text), C.Expected);
  }
  TPositionAnalysisRangeItem Item;
  // A single item takes exactly one group, so the text that a device list accepts is refused here.
  EXPECT_THROW(Item.SetAsText("(1,5,Left)(6,10,Supine)"), EConvertError);
  Item.SetAsText("(-4,12,Prone)");
  EXPECT_EQ(Item.GetAsText(), "(-4,12,Prone)");
  TPositionAnalysisRangeItemList Device("D");
  Device.SetAsText("(1,5,Left)(6,10,Supine)");
  // The groups are written back without a separator, which gives the same text that was read.
  EXPECT_EQ(Device.GetAsText(), "(1,5,Left)(6,10,Supine)");
}

TEST(PositionRanges, DeviceNames) {
  struct TCase {
    std::string Name;
    std::string Error;  // empty: accepted
  };
  // A device name serves both as a quoted entry of the Devices list and as a key in the same
  // section. So "Devices" itself is refused in any letter case, as are characters with a meaning
  // in that syntax, while a comma is kept by the quotes. Tabs and spaces alone count as empty, but
  // a tab inside a name is invalid.
  const TCase Cases[] = {
      {"Sensor_A 2", ""},
      {"a,b", ""},
      {"", "Name cannot be empty"},
      {" \t ", "Name cannot be empty"},
      {"Devices", "Invalid device name"},
      {"dEVICES", "Invalid device name"},
      {"a\"b", "Invalid device name"},
      {"a=b", "Invalid device name"},
      {"[a", "Invalid device name"},
      {"a]", "Invalid device name"},
      {"a\tb", "Invalid device name"},
      {"a\nb", "Invalid device name"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string Error;
    // Error stays empty when the constructor accepts the name, which is what the accepted rows
    // expect.
    try {
      TPositionAnalysisRangeItemList Device(C.Name);
      EXPECT_EQ(Device.Name(), C.Name);
    } catch (const EProgram& E) {
      Error = E.what();
    }
    EXPECT_EQ(Error, C.Error);
  }
  TPositionAnalysisRangeItemListList Devices;
  Devices.Add("Alpha");
  Devices.Add("Beta");
  // The lookup ignores letter case and answers -1 for a name that is not in the list.
  EXPECT_EQ(Devices.IndexOf("BETA"), 1);
  EXPECT_EQ(Devices.IndexOf("Gamma"), -1);
}

// Gives each test its own folder and points the settings locations at it, so that the layers read
// the files written by the test and not the settings of the account running it.
class PositionRangeStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    Env.Set("XDG_CONFIG_HOME", Dir / "config");
    Env.Set("XDG_DATA_HOME", Dir / "data");
    Env.Set("XDG_STATE_HOME", Dir / "state");
    Env.Set("QUORVEL_SITE_INI", Dir / "Applic.INI");
  }
  // A store over a program file with Program and a user file with User (section texts).
  std::unique_ptr<TQuorvelSettingsINIStorage> Store(const std::string& Program, const std::string& User) {
    // Program follows the keys of [Main], so it has to open with its own section header or its
    // keys would land in [Main]. Both file names are fixed: a second call in the same test writes
    // to the same two paths.
    Dir.MakeFile("program.ini", "[Main]\nUserINIFileName=" + (Dir / "user.ini") + "\n" + Program);
    Dir.MakeFile("user.ini", User);
    return std::make_unique<TQuorvelSettingsINIStorage>(Dir / "program.ini");
  }
  // Declared before Env and therefore destroyed after it, so the folder outlives the object whose
  // variables point into it.
  TTempFolder Dir;
  testsupport::TScopedEnvironment Env;
};

TEST_F(PositionRangeStorage, LoadsThroughTheLayers) {
  auto Settings = Store(
      "[AutomaticPositionAnalysis]\nDevices=\"Sleep_Sense\",\"No ranges\",\"Comma, Inc\"\n"
      "Sleep_Sense=(0,0,Upright)(1,1,Supine)\nComma, Inc=(1,5,Left)\n",
      "[AutomaticPositionAnalysis]\nComma, Inc=(7,9,Right)\n");
  TPositionAnalysisRangeItemStorage Devices;
  // Without a storage the load reports failure instead of an empty table.
  EXPECT_FALSE(Devices.Load(slAll));
  Devices.SetStorage(Settings.get());
  ASSERT_TRUE(Devices.Load(slAll));
  // Three names are listed but "No ranges" has no key of its own, so it is left out and "Comma,
  // Inc" moves up to index 1.
  ASSERT_EQ(Devices.Count(), 2);
  EXPECT_EQ(Devices.GetItem(0).Name(), "Sleep_Sense");
  EXPECT_EQ(Devices.GetItem(0).GetAsText(), "(0,0,Upright)(1,1,Supine)");
  EXPECT_EQ(Devices.GetItem(1).Name(), "Comma, Inc");
  EXPECT_EQ(Devices.GetItem(1).GetAsText(), "(7,9,Right)");  // the user layer wins
  // A second load replaces the table: were the devices appended, index 1 would still show the
  // user's (7,9,Right).
  ASSERT_TRUE(Devices.Load(slProgram));
  EXPECT_EQ(Devices.GetItem(1).GetAsText(), "(1,5,Left)");
}

TEST_F(PositionRangeStorage, AMalformedTableKeepsWhatWasReadBeforeIt) {
  auto Settings =
      Store("[AutomaticPositionAnalysis]\nDevices=\"A\",\"B\",\"C\"\nA=(1,2,Left)\nB=(5,1,Right)\nC=(3,4,Prone)\n", "");
  TPositionAnalysisRangeItemStorage Devices;
  Devices.SetStorage(Settings.get());
  // B has its bounds reversed, which ends the load there: A stays, and C is not taken although its
  // own text is valid. A false result therefore does not mean an empty table.
  EXPECT_FALSE(Devices.Load(slAll));
  ASSERT_EQ(Devices.Count(), 1);
  EXPECT_EQ(Devices.GetItem(0).Name(), "A");
}

TEST_F(PositionRangeStorage, IsModifiedComparesExactly) {
  auto Settings = Store("[AutomaticPositionAnalysis]\nDevices=\"A\",\"B\"\nA=(1,2,Left)\nB=(3,4,Right)\n", "");
  TPositionAnalysisRangeItemStorage Devices;
  Devices.SetStorage(Settings.get());
  ASSERT_TRUE(Devices.Load(slAll));
  EXPECT_FALSE(Devices.IsModified(slAll));
  // Only the case of one letter differs from the stored "Right", and that already counts as a
  // change.
  Devices.GetItem(1).GetItem(0).Annotation = "right";
  EXPECT_TRUE(Devices.IsModified(slAll));
  // Loading again discards the edit, so the next check sees nothing but the added device, which
  // has no ranges yet.
  ASSERT_TRUE(Devices.Load(slAll));
  Devices.Add("C");
  EXPECT_TRUE(Devices.IsModified(slAll));
  // The same count but a device whose key is missing.
  auto Other = Store("[AutomaticPositionAnalysis]\nDevices=\"A\",\"X\"\nA=(1,2,Left)\n", "");
  Devices.SetStorage(Other.get());
  EXPECT_TRUE(Devices.IsModified(slAll));
}

TEST_F(PositionRangeStorage, SaveRoundTripsAndDeletesStaleKeys) {
  auto Settings =
      Store("", "[AutomaticPositionAnalysis]\nDevices=\"Old\",\"Kept\"\nOld=(1,2,Left)\nKept=(3,4,Right)\n");
  TPositionAnalysisRangeItemStorage Devices;
  Devices.SetStorage(Settings.get());
  ASSERT_TRUE(Devices.Load(slAll));
  // The options page removes "Old" and adds a device.
  Devices.Clear();
  Devices.GetItem(Devices.Add("Kept")).SetAsText("(3,4,Right)");
  Devices.GetItem(Devices.Add("New, with comma")).SetAsText("(0,0,Upright)(1,9,Supine)");
  // Emptied just before saving, so that the ids checked below come from Save alone.
  Settings->ChangedKeys().Clear();
  ASSERT_TRUE(Devices.Save(slUser));
  EXPECT_FALSE(Devices.IsModified(slUser));
  // The whole table is reported under the one id of the device list; the keys named after devices
  // add no ids of their own.
  EXPECT_EQ(Settings->ChangedKeys().Ids(), std::vector<TQuorvelKeyValueId>{kvAutomaticPositionAnalysisDevices});
  const std::string Written = testsupport::ReadWholeFile(Dir / "user.ini");
  EXPECT_NE(Written.find("Devices=\"Kept\",\"New, with comma\""), std::string::npos) << Written;
  // Searching for the bare name covers both places it could survive in: the entry in the Devices
  // list and the key with its ranges.
  EXPECT_EQ(Written.find("Old"), std::string::npos) << Written;

  // A new store reads the files again, so the comparison rests on what reached the disk and not on
  // values held by the first store.
  auto Reread = std::make_unique<TQuorvelSettingsINIStorage>(Dir / "program.ini");
  TPositionAnalysisRangeItemStorage Again;
  Again.SetStorage(Reread.get());
  ASSERT_TRUE(Again.Load(slAll));
  ASSERT_EQ(Again.Count(), 2);
  EXPECT_EQ(Again.GetItem(1).Name(), "New, with comma");
  EXPECT_EQ(Again.GetItem(1).GetAsText(), "(0,0,Upright)(1,9,Supine)");
}

}  // namespace
}  // namespace quorvel

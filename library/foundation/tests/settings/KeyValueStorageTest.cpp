#include "foundation/settings/KeyValueStorage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testkit/FileBytes.h"
#include "testkit/TempFolder.h"

using namespace quorvel;
using testsupport::ReadWholeFile;
using testsupport::TTempFolder;

namespace {

std::unique_ptr<TKeyValueStorageMemIni> TextStore(const std::vector<std::string>& Lines) {
  auto Store = std::make_unique<TKeyValueStorageMemIni>();
  Store->SetIniDocument(TIniDocument::FromLines(Lines));
  return Store;
}

std::vector<std::string> AllKeys(const TCustomKeyValueStorage& Store) {
  std::vector<std::string> Keys;
  Store.GetAllKeys(Keys);
  return Keys;
}

}  // namespace

TEST(IniDocument, ReadsBlanksCommentsAndLinesWithoutValues) {
  auto Store = TextStore({"[A]", "x  = 1 ", "; a comment", "y", "[ B ]", "=5", "z=a=b"});
  std::string V;
  EXPECT_TRUE(Store->ReadValue("A/x", V));
  EXPECT_EQ(V, "1");
  EXPECT_FALSE(Store->ReadValue("A/y", V));
  EXPECT_EQ(V, "");
  EXPECT_TRUE(Store->ReadValue("b/Z", V));
  EXPECT_EQ(V, "a=b");
  EXPECT_EQ(AllKeys(*Store), (std::vector<std::string>{"A/x", "B/z"}));
  // The line without "=" and the one without a name stay in the text; comments do not.
  EXPECT_EQ(Store->IniDocument().Text(), "[A]\r\nx=1\r\ny\r\n\r\n[B]\r\n=5\r\nz=a=b\r\n\r\n");
}

TEST(IniDocument, LineBreaksMarksAndRepeatedNames) {
  // CR, LF and CR LF all end lines; a byte-order mark is skipped; lines before the first
  // section are ignored; a repeated section continues the first; the first key wins.
  const TIniDocument Doc = TIniDocument::FromText("\xEF\xBB\xBFloose=1\r[A]\nx=1\r\ny=2\r[B]\n[a]\nx=3\nz=4\n[]\nw=5");
  EXPECT_EQ(Doc.SectionNames(), (std::vector<std::string>{"A", "B", ""}));
  EXPECT_EQ(Doc.KeyNames("A"), (std::vector<std::string>{"x", "y", "z"}));
  std::string V;
  EXPECT_TRUE(Doc.ReadString("a", "X", V));
  EXPECT_EQ(V, "1");
  TIniDocument Copy = TIniDocument::FromText(Doc.Text());
  EXPECT_EQ(Copy.Text(), Doc.Text());
  EXPECT_TRUE(Copy.DeleteKey("A", "x"));
  EXPECT_FALSE(Copy.HasKey("A", "x"));  // every line of the key goes
}

TEST(KeyValueStorage, WritesReplaceInPlaceAndAppend) {
  auto Store = TextStore({"[A]", "x=1", "y=2"});
  EXPECT_TRUE(Store->WriteString("a/X", "9"));
  EXPECT_TRUE(Store->WriteString("A/new", "n"));
  EXPECT_TRUE(Store->WriteString("C/z", "3"));
  EXPECT_EQ(AllKeys(*Store), (std::vector<std::string>{"A/X", "A/y", "A/new", "C/z"}));
  EXPECT_EQ(Store->IniDocument().Text(), "[A]\r\nX=9\r\ny=2\r\nnew=n\r\n\r\n[C]\r\nz=3\r\n\r\n");
  std::vector<std::string> List{"junk"};
  Store->ReadSectionKeys("a", List);
  EXPECT_EQ(List, (std::vector<std::string>{"A/X", "A/y", "A/new"}));
  Store->ReadSectionKeys("A/", List);
  EXPECT_TRUE(List.empty());
  Store->ReadSections(List);
  EXPECT_EQ(List, (std::vector<std::string>{"A", "C"}));
  EXPECT_TRUE(Store->EraseSection("a"));
  EXPECT_EQ(AllKeys(*Store), (std::vector<std::string>{"C/z"}));
}

TEST(KeyValueStorage, MalformedKeysAndUnsafeTextsAreRefused) {
  struct TCase {
    std::string Key;
    std::string Value;
  };
  const std::vector<TCase> Cases{
      {"", "v"},      {"A", "v"},          {"/x", "v"},       {"A/", "v"},     {" /x", "v"},
      {"A/x/y", "v"}, {"A/x", "1\r\n[B]"}, {"A/x", "a\nb=c"}, {"A/x", "a\rb"}, {"A/x=y", "v"},
      {"A/;x", "v"},  {"A/[x", "y]"},      {"A\nB/x", "v"},   {"A/  ", "v"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Key + " = " + C.Value);
    auto Store = TextStore({"[A]", "x=1"});
    EXPECT_FALSE(Store->WriteString(C.Key, C.Value));
    EXPECT_EQ(Store->IniDocument().Text(), "[A]\r\nx=1\r\n\r\n");
  }
  auto Store = TextStore({"[A]", "x=1"});
  std::string V;
  for (const char* Key : {"", "A", "/x", "A/", "A/x/y"}) {
    SCOPED_TRACE(Key);
    EXPECT_FALSE(Store->ReadValue(Key, V));
    EXPECT_FALSE(Store->DeleteKey(Key));
  }
}

TEST(KeyValueStorage, SyncWithPerformsOneStepPerCall) {
  auto Mine = TextStore({"[A]", "x=0", "[C]", "z=3"});
  auto Theirs = TextStore({"[A]", "x=1", "[B]", "y=2"});
  std::vector<std::string> Changes;
  EXPECT_TRUE(Mine->SyncWith(*Theirs, &Changes));
  EXPECT_EQ(Changes, (std::vector<std::string>{"C/z"}));
  std::string V;
  Mine->ReadValue("A/x", V);
  EXPECT_EQ(V, "0");
  Changes.clear();
  EXPECT_TRUE(Mine->SyncWith(*Theirs, &Changes));
  EXPECT_EQ(Changes, (std::vector<std::string>{"A/x", "B/y"}));
  EXPECT_EQ(Mine->IniDocument().Text(), "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n\r\n");
  EXPECT_FALSE(Mine->SyncWith(*Theirs, nullptr));

  // Deleting keys is the middle step; values that differ only in case differ.
  auto Extra = TextStore({"[A]", "x=ON", "w=1"});
  auto Lower = TextStore({"[A]", "x=on"});
  Changes.clear();
  EXPECT_FALSE(Extra->SameAs(*Lower, &Changes));
  EXPECT_EQ(Changes, (std::vector<std::string>{"A/w"}));
  EXPECT_TRUE(Extra->SyncWith(*Lower, nullptr));
  Changes.clear();
  EXPECT_FALSE(Extra->SameAs(*Lower, &Changes));
  EXPECT_EQ(Changes, (std::vector<std::string>{"A/x"}));
  EXPECT_TRUE(Extra->SyncWith(*Lower, nullptr));
  EXPECT_TRUE(Extra->SameAs(*Lower, nullptr));
  Extra->ReadValue("A/x", V);
  EXPECT_EQ(V, "on");
}

TEST(KeyValueStorage, TheBaseClassListsNothing) {
  struct TBare : TCustomKeyValueStorage {
    TBare() : TCustomKeyValueStorage(false) {}
    bool DeleteKey(const std::string&) override { return false; }
    bool EraseSection(const std::string&) override { return false; }
    bool ReadString(const std::string&, std::string&) const override { return false; }
    bool Save() override { return false; }
    bool WriteString(const std::string&, const std::string&) override { return false; }
  } Bare;
  std::vector<std::string> List;
  EXPECT_THROW(Bare.GetAllKeys(List), ENotImplemented);
  EXPECT_THROW(Bare.ReadSectionKeys("A", List), ENotImplemented);
  auto Store = TextStore({});
  EXPECT_THROW(Store->SyncWith(Bare, nullptr), ENotImplemented);
  try {
    (void)Store->SameAs(Bare, nullptr);
    FAIL();
  } catch (const ENotImplemented& E) {
    EXPECT_STREQ(E.what(), "Not implemented for this type");
  }
  EXPECT_THROW(Store->Assign(Bare), EConvertError);
}

TEST(KeyValueStorageFile, EveryChangeReachesTheFileAtOnce) {
  TTempFolder Tmp;
  const std::string Name = Tmp.MakeFile("s.ini", "[A]\nx=1\n");
  ::chmod(Name.c_str(), 0640);
  TKeyValueStorageIniFile Store(Name, false);
  EXPECT_TRUE(Store.AutoSave());
  EXPECT_TRUE(Store.WriteValue("A/y", "2"));
  EXPECT_EQ(ReadWholeFile(Name), "[A]\r\nx=1\r\ny=2\r\n\r\n");
  EXPECT_FALSE(Store.Modified());
  EXPECT_TRUE(Store.DeleteValue("A/x"));
  EXPECT_EQ(ReadWholeFile(Name), "[A]\r\ny=2\r\n\r\n");
  struct stat St {};
  ::stat(Name.c_str(), &St);
  EXPECT_EQ(St.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Tmp.Path()), {}), 1);  // no temporary left

  // With AutoSave off the changes wait, and a failed write keeps them waiting.
  EXPECT_TRUE(Store.SetAutoSaveFlush(false));
  EXPECT_TRUE(Store.WriteValue("A/z", "3"));
  EXPECT_FALSE(Store.WriteValue("bad", "4"));
  EXPECT_TRUE(Store.Modified());
  EXPECT_EQ(ReadWholeFile(Name), "[A]\r\ny=2\r\n\r\n");
  EXPECT_TRUE(Store.SetAutoSaveFlush(true));
  EXPECT_EQ(ReadWholeFile(Name), "[A]\r\ny=2\r\nz=3\r\n\r\n");

  // A store reads its file once.
  Tmp.MakeFile("s.ini", "[A]\nq=1\n");
  std::string V;
  EXPECT_FALSE(Store.ReadValue("A/q", V));
}

TEST(KeyValueStorageFile, FailuresAreReportedAndLoseNothing) {
  TTempFolder Tmp;
  const std::string Original = "[A]\r\nx=1\r\n\r\n";
  const std::string Name = Tmp.MakeFile("s.ini", Original);

  TKeyValueStorageIniFile ReadOnly(Name, true);
  EXPECT_TRUE(ReadOnly.IsReadOnly());
  EXPECT_FALSE(ReadOnly.WriteValue("A/x", "2"));
  EXPECT_FALSE(ReadOnly.DeleteValue("A/x"));
  EXPECT_FALSE(ReadOnly.SaveNow());
  EXPECT_EQ(ReadWholeFile(Name), Original);

  // The folder of the file is gone: the change stays in memory and is reported as not
  // done.
  TKeyValueStorageIniFile Missing(Tmp / "gone/s.ini", false);
  EXPECT_FALSE(Missing.IsReadOnly());
  EXPECT_FALSE(Missing.WriteValue("A/x", "2"));
  std::string V;
  EXPECT_TRUE(Missing.ReadValue("A/x", V));
  EXPECT_EQ(V, "2");

  // A store without a file keeps its changes in memory; its flush cannot save.
  TKeyValueStorageMemIni Memory;
  EXPECT_TRUE(Memory.WriteValue("A/x", "2"));
  EXPECT_FALSE(Memory.DeleteValue("A/x"));
  EXPECT_FALSE(Memory.SaveNow());

  // A path that exists but cannot be read.
  EXPECT_THROW(TKeyValueStorageIniFile(Tmp.MakeFolder("folder.ini"), false), EFOpenError);
  TKeyValueStorageIniFile Folder(Tmp / "x.ini", false);
  EXPECT_TRUE(Folder.CheckFileAccess());  // a missing file counts as read-only here
  EXPECT_THROW(Folder.SetFileName(Tmp / "folder.ini"), EFOpenError);
}

TEST(KeyValueStorageFile, SyncWithSavesWhatItChanged) {
  TTempFolder Tmp;
  const std::string Name = Tmp.MakeFile("s.ini", "[A]\r\nx=1\r\n");
  TKeyValueStorageIniFile Store(Name, false);
  auto Other = TextStore({"[A]", "x=2"});
  EXPECT_TRUE(Store.SyncWith(*Other, nullptr));
  EXPECT_EQ(ReadWholeFile(Name), "[A]\r\nx=2\r\n\r\n");
  TKeyValueStorageMemIni Copy;
  Copy.Assign(Store);
  EXPECT_EQ(Copy.IniDocument().Text(), Store.IniDocument().Text());
}

#include "foundation/settings/KeyValueStorage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "foundation/FileStream.h"
#include "testkit/FileBytes.h"
#include "testkit/SmallDisk.h"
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

// The read-only index of a text finds the sections, keys and values the document reads from
// the same text.
TEST(IniTextIndex, ReadsWhatTheDocumentReads) {
  std::string Long = "[Big]\n";
  for (int I = 0; I < 30; ++I) Long += "k" + std::to_string(I % 20) + " = v" + std::to_string(I) + "\n";
  const std::vector<std::string> Texts{
      "\xEF\xBB\xBFloose=1\r[A]\nx=1\r\ny=2\r[B]\n[a]\nx=3\nz=4\n[]\nw=5",
      "[A]\r\nx  = 1 \r\n; a comment\r\ny\r\n[ B ]\r\n=5\r\nz=a=b\r\n",
      Long + "[small]\nK3=x\n[BIG]\nK1=late\nnew=1\n",
      "",
      "no section=1\n",
  };
  for (const std::string& Text : Texts) {
    SCOPED_TRACE(Text.substr(0, 40));
    const TIniDocument Doc = TIniDocument::FromText(Text);
    const TIniTextIndex Index(Text);
    ASSERT_EQ(Index.SectionNames(), Doc.SectionNames());
    for (const std::string& Section : Doc.SectionNames()) {
      ASSERT_EQ(Index.KeyNames(Section), Doc.KeyNames(Section)) << Section;
      std::vector<std::string> Names = Doc.KeyNames(Section);
      Names.insert(Names.end(), {"K1", "missing", "Y"});
      for (const std::string& Name : Names) {
        std::string FromDoc = "-", FromIndex = "-";
        EXPECT_EQ(Index.ReadString(Section, Name, FromIndex), Doc.ReadString(Section, Name, FromDoc)) << Name;
        EXPECT_EQ(FromIndex, FromDoc) << Section << "/" << Name;
      }
    }
    std::string Value;
    EXPECT_FALSE(Index.ReadString("nowhere", "x", Value));
  }
}

// The document as a plain list, searched from the start on every lookup: what the indexed
// document must answer after any sequence of edits.
class TPlainIniModel {
 public:
  struct TLine {
    bool IsKey;
    std::string Name, Value;
  };
  struct TSection {
    std::string Name;
    std::vector<TLine> Lines;
  };

  TSection* Find(const std::string& Name) {
    for (TSection& S : FSections)
      if (SameTextAscii(S.Name, Name)) return &S;
    return nullptr;
  }
  TLine* FindKey(TSection& S, const std::string& Name) {
    for (TLine& L : S.Lines)
      if (L.IsKey && SameTextAscii(L.Name, Name)) return &L;
    return nullptr;
  }
  void Add(const std::string& Section, TLine Line) {
    TSection* S = Find(Section);
    if (S == nullptr) S = &FSections.emplace_back(TSection{Section, {}});
    S->Lines.push_back(std::move(Line));
  }
  void Write(const std::string& Section, const std::string& Name, const std::string& Value) {
    TSection* S = Find(Section);
    if (S == nullptr) S = &FSections.emplace_back(TSection{Section, {}});
    if (TLine* L = FindKey(*S, Name)) {
      *L = TLine{true, Name, Value};
    } else {
      S->Lines.push_back(TLine{true, Name, Value});
    }
  }
  void Delete(const std::string& Section, const std::vector<std::string>& Names) {
    TSection* S = Find(Section);
    if (S == nullptr) return;
    std::erase_if(S->Lines, [&](const TLine& L) {
      return L.IsKey &&
             std::any_of(Names.begin(), Names.end(), [&](const auto& N) { return SameTextAscii(N, L.Name); });
    });
  }
  void Erase(const std::vector<std::string>& Names) {
    std::erase_if(FSections, [&](const TSection& S) {
      return std::any_of(Names.begin(), Names.end(), [&](const auto& N) { return SameTextAscii(N, S.Name); });
    });
  }
  size_t LongestSection() const {
    size_t Longest = 0;
    for (const TSection& S : FSections) Longest = std::max(Longest, S.Lines.size());
    return Longest;
  }
  std::string Text() const {
    std::string T;
    for (const TSection& S : FSections) {
      T += "[" + S.Name + "]\r\n";
      for (const TLine& L : S.Lines) T += (L.IsKey ? L.Name + "=" + L.Value : L.Name) + "\r\n";
      T += "\r\n";
    }
    return T;
  }

 private:
  std::vector<TSection> FSections;
};

// Random reads, writes, deletions and erasures over a few names in changing letter case (so
// that sections and keys are found, replaced, removed and made again) on the document and on
// the plain model: both hold the same text and answer every lookup alike, also a copy of the
// document edited apart from it.
TEST(IniDocument, EditsAgreeWithAPlainModel) {
  std::mt19937 Random(11);
  const std::vector<std::string> Names{"a", "A", "b", "B", "cc", "Cc", "d"};
  const auto Pick = [&] { return Names[Random() % Names.size()]; };
  // Key names: enough of them that a section grows past the few lines it searches one by one
  // (and, deleted again, falls back below them).
  std::vector<std::string> KeyNames = Names;
  for (int K = 0; K < 12; ++K) KeyNames.push_back((K % 2 == 0 ? "key" : "KEY") + std::to_string(K / 2));
  const auto PickKey = [&] { return KeyNames[Random() % KeyNames.size()]; };
  size_t Longest = 0;
  for (int Round = 0; Round < 20; ++Round) {
    // A start with repeated sections and keys and a line that is no key.
    std::vector<std::string> Lines{"[a]", "x=1", "X=2", "text", "[B]", "y=3", "[A]", "x=4", "z=5"};
    TIniDocument Doc = TIniDocument::FromLines(Lines);
    TPlainIniModel Model;
    Model.Add("a", {true, "x", "1"});
    Model.Add("a", {true, "X", "2"});
    Model.Add("a", {false, "text", ""});
    Model.Add("B", {true, "y", "3"});
    Model.Add("a", {true, "x", "4"});
    Model.Add("a", {true, "z", "5"});
    for (int Step = 0; Step < 400; ++Step) {
      const std::string Section = Pick(), Name = PickKey();
      switch (Random() % 10) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5: {
          const std::string Value = std::to_string(Step);
          Doc.WriteString(Section, Name, Value);
          Model.Write(Section, Name, Value);
          break;
        }
        case 6:
          Doc.DeleteKey(Section, Name);
          Model.Delete(Section, {Name});
          break;
        case 7: {
          const std::vector<std::string> Some{Name, PickKey(), PickKey()};
          Doc.DeleteKeys(Section, Some);
          Model.Delete(Section, Some);
          break;
        }
        case 8:
          if (Random() % 2 == 0) {
            Doc.EraseSection(Section);
            Model.Erase({Section});
          } else {
            const std::vector<std::string> Some{Section, Pick()};
            Doc.EraseSections(Some);
            Model.Erase(Some);
          }
          break;
        case 9: {
          // A copy edited apart: its own lookups hold, the document does not change.
          TIniDocument Copy = Doc;
          Copy.WriteString(Section, "copy only", "1");
          const std::string Erased = Pick();
          Copy.EraseSection(Erased);
          ASSERT_FALSE(Doc.HasKey(Section, "copy only"));
          ASSERT_EQ(Copy.HasKey(Section, "copy only"), !SameTextAscii(Section, Erased));
          break;
        }
      }
      ASSERT_EQ(Doc.Text(), Model.Text()) << "round " << Round << ", step " << Step;
      Longest = std::max(Longest, Model.LongestSection());
      for (const std::string& S : Names) {
        TPlainIniModel::TSection* Plain = Model.Find(S);
        ASSERT_EQ(Doc.HasSection(S), Plain != nullptr) << S;
        std::vector<std::string> Keys;
        for (const std::string& N : KeyNames) {
          TPlainIniModel::TLine* Line = Plain == nullptr ? nullptr : Model.FindKey(*Plain, N);
          std::string Value;
          ASSERT_EQ(Doc.ReadString(S, N, Value), Line != nullptr) << S << "/" << N;
          if (Line != nullptr) {
            ASSERT_EQ(Value, Line->Value) << S << "/" << N;
          }
        }
        if (Plain != nullptr) {
          for (const auto& L : Plain->Lines)
            if (L.IsKey &&
                std::none_of(Keys.begin(), Keys.end(), [&](const auto& K) { return SameTextAscii(K, L.Name); }))
              Keys.push_back(L.Name);
        }
        ASSERT_EQ(Doc.KeyNames(S), Keys) << S;
      }
    }
  }
  // Sections grew well past the lines that are searched one by one.
  EXPECT_GE(Longest, 12u);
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
  EXPECT_EQ(Missing.SaveError(), "Cannot create file \"" + (Tmp / "gone/s.ini") + "\": " + SystemErrorText(ENOENT));

  // What a user keeps at the names a save would have taken for its temporary file stays, and the save
  // takes a fresh one.
  TKeyValueStorageIniFile Store(Name, false);
  Tmp.MakeFile("s.ini.partial", "mine");
  std::filesystem::create_symlink(Tmp / "nowhere", Tmp / "s.ini.partial1");
  auto Expected = Tmp.Listing();
  EXPECT_TRUE(Store.WriteValue("A/x", "3"));
  EXPECT_EQ(Store.SaveError(), "");
  Expected["s.ini"] = "[A]\r\nx=3\r\n\r\n";
  EXPECT_EQ(Tmp.Listing(), Expected);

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

// A save looks at what stands at the file's name before it writes, never opens it: a pipe put there
// meanwhile does not hold the program, and each refusal says its true reason.
TEST(KeyValueStorageFile, ASaveThatMayNotWriteSaysWhyWithoutOpeningTheFile) {
  TTempFolder Tmp;
  const std::string Name = Tmp.MakeFile("s.ini", "[A]\r\nx=1\r\n\r\n");
  TKeyValueStorageIniFile Store(Name, false);
  std::filesystem::remove(Name);
  ASSERT_EQ(::mkfifo(Name.c_str(), 0600), 0);
  EXPECT_FALSE(Store.WriteValue("A/x", "2"));
  EXPECT_EQ(Store.SaveError(), "Cannot write file \"" + Name + "\": " + NotRegularFileText);

  testsupport::TSmallDisk Disk(int64_t{64} * 1024);
  if (!Disk.Mounted()) GTEST_SKIP() << Disk.Why();
  const std::string OnDisk = Disk / "s.ini";
  testsupport::WriteWholeFile(OnDisk, "[A]\r\nx=1\r\n\r\n");
  TKeyValueStorageIniFile Later(OnDisk, false);
  ASSERT_TRUE(Disk.MakeReadOnly());
  EXPECT_FALSE(Later.WriteValue("A/x", "2"));
  EXPECT_EQ(Later.SaveError(), "Cannot write file \"" + OnDisk + "\": " + SystemErrorText(EROFS));
  EXPECT_EQ(ReadWholeFile(OnDisk), "[A]\r\nx=1\r\n\r\n");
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

// The annotation list: order with tolerance and order keys, adding by time, blocks,
// duplicates, the cursor walk and the on-demand loading of the file list.
#include "recording/annotations/EDFplusAnnotationList.h"
#include "recording/annotations/TALCodec.h"

#include "foundation/HPDateTime.h"
#include "foundation/NumericHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

// A list with Count continuous records of Duration seconds.
void AddRecords(TCustomEDFplusAnnotationList& List, int32_t Count, long double Duration) {
  List.SetRecordDuration(Duration);
  List.AddContinuousBlocks(0, Count, 0);
}

std::vector<std::string> Texts(TCustomEDFplusAnnotationList& List) {
  std::vector<std::string> Result;
  for (int32_t I = 0; I < List.Count(); ++I) Result.push_back(List.Items(I)->Text());
  return Result;
}

bool InListOrder(TCustomEDFplusAnnotationList& List) {
  for (int32_t I = 1; I < List.Count(); ++I) {
    const TEDFPlusAnnotation* A = List.Items(I - 1);
    const TEDFPlusAnnotation* B = List.Items(I);
    if (CompareFloatEps(A->Onset(), B->Onset(), 0) == 0) {
      if (A->OrderKey() < 0 && B->OrderKey() >= 0) return false;
      if (A->OrderKey() >= 0 && B->OrderKey() >= 0 && A->OrderKey() > B->OrderKey()) return false;
    } else if (A->Onset() > B->Onset()) {
      return false;
    }
  }
  return true;
}

// TAL bytes of one record: the time-keeping TAL at Onset and one annotation per text.
std::vector<uint8_t> RecordTALs(long double Onset, const std::vector<std::pair<long double, std::string>>& Items) {
  std::string T = FormatTALOnset(Onset, 15) + "\x14\x14";
  T.push_back('\0');
  for (const auto& [At, Text] : Items) {
    T += FormatTAL(At, 0, Text);
    T.push_back('\0');
  }
  return std::vector<uint8_t>(T.begin(), T.end());
}

}  // namespace

TEST(EDFplusAnnotationList, OnsetsWithinToleranceOrderByKey) {
  // 10 and 10 + 1e-18 are one onset for the list; key 3 comes before key -1, in
  // whichever order they arrive and whichever of the two has the smaller onset.
  for (bool KeyedFirst : {false, true}) {
    for (bool KeyedLater : {false, true}) {
      SCOPED_TRACE(std::to_string(KeyedFirst) + std::to_string(KeyedLater));
      TCustomEDFplusAnnotationList List(1);
      AddRecords(List, 20, 1);
      const char* KeyedText = KeyedLater ? "+10.000000000000000001" : "+10";
      long double OtherOnset = KeyedLater ? 10 : 10 + 1e-18L;
      std::string T = std::string("+10\x14\x14") + '\0' + KeyedText + "\x14keyed\x14" + '\0';
      std::vector<uint8_t> Keyed(T.begin(), T.end());
      if (!KeyedFirst) List.Add("unkeyed", 0, 0, OtherOnset);
      List.ParseBlockTALs(10, Keyed.data(), 0, static_cast<int32_t>(Keyed.size()));
      if (KeyedFirst) List.Add("unkeyed", 0, 0, OtherOnset);
      ASSERT_EQ(Texts(List), (std::vector<std::string>{"keyed", "unkeyed"}));
      ASSERT_NE(List.Items(0)->Onset(), List.Items(1)->Onset());
      EXPECT_GE(List.Items(0)->OrderKey(), 0);
      EXPECT_EQ(List.Items(1)->OrderKey(), -1);
    }
  }
}

// Annotations added one by one at the onset of a keyed one read a hair later (one onset to the list) stand after it
// in the order they were added, the later added later: of two stages with one onset the later counts. Copies made
// with AddExactCopy in list order keep that order.
TEST(EDFplusAnnotationList, AnnotationsAddedAtAReadOnsetKeepTheirOrder) {
  TCustomEDFplusAnnotationList List(1);
  AddRecords(List, 20, 1);
  std::string T = std::string("+10\x14\x14") + '\0' + "+10.000000000000000001\x14" + "keyed\x14" + '\0';
  const std::vector<uint8_t> Keyed(T.begin(), T.end());
  List.ParseBlockTALs(10, Keyed.data(), 0, static_cast<int32_t>(Keyed.size()));
  for (const char* Text : {"first", "second", "third"}) ASSERT_GE(List.Add(Text, 0, 0, 10), 0);
  ASSERT_EQ(Texts(List), (std::vector<std::string>{"keyed", "first", "second", "third"}));
  TCustomEDFplusAnnotationList Copy(1);
  AddRecords(Copy, 20, 1);
  for (int32_t I = 0; I < List.Count(); ++I) ASSERT_NE(Copy.AddExactCopy(*List.Items(I)), nullptr);
  EXPECT_EQ(Texts(Copy), Texts(List));
  EXPECT_EQ(Copy.Items(0)->OrderKey(), List.Items(0)->OrderKey());
}

TEST(EDFplusAnnotationList, RecordsReadInTimeOrderKeepKeyOrderAcrossTheirBoundary) {
  // Annotations parsed after those before them in time are appended without sorting;
  // one onset split within the tolerance over two parses still goes by key: c (key 0,
  // parsed last, exactly later) comes before b (key 1).
  TCustomEDFplusAnnotationList List(1);
  AddRecords(List, 2, 1);
  const std::string First =
      std::string("+0\x14\x14") + '\0' + "+0.5\x14" + "a\x14" + '\0' + "+0.9\x14" + "b\x14" + '\0';
  const std::string OtherSignal =
      std::string("+0.900000000000000003\x14") + "c\x14" + '\0' + "+1.5\x14" + "d\x14" + '\0';
  const std::vector<uint8_t> B0(First.begin(), First.end()), B1(OtherSignal.begin(), OtherSignal.end());
  List.ParseBlockTALs(0, B0.data(), 0, static_cast<int32_t>(B0.size()));
  List.ParseBlockTALs(0, B1.data(), 1, static_cast<int32_t>(B1.size()));
  ASSERT_EQ(Texts(List), (std::vector<std::string>{"a", "c", "b", "d"}));
  EXPECT_NE(List.Items(1)->Onset(), List.Items(2)->Onset());
  EXPECT_TRUE(InListOrder(List));
}

TEST(EDFplusAnnotationList, StaysSortedWhateverTheOrderOfArrival) {
  std::mt19937 Random(7);
  TEDFplusAnnotationList List(30);
  const int32_t Records = 40;
  std::vector<int32_t> Order(Records);
  for (int32_t R = 0; R < Records; ++R) Order[R] = R;
  std::shuffle(Order.begin(), Order.end(), Random);
  List.OnNeedBlock = [&](TEDFplusAnnotationList* Sender, int32_t R, bool& Ok) {
    if (R < 0 || R >= Records) {
      Ok = false;
      return Records;
    }
    std::vector<std::pair<long double, std::string>> Items;
    for (int I = 0; I < 5; ++I) Items.push_back({R * 30 + (I * 7) % 30, "r" + std::to_string(R)});
    Items.push_back({(Records - R) * 30.0L, "late"});  // onsets outside the record too
    std::vector<uint8_t> B = RecordTALs(R * 30, Items);
    Sender->ParseBlockTALs(R, B.data(), 0, static_cast<int32_t>(B.size()));
    Ok = true;
    return R;
  };
  for (int32_t R : Order) {
    ASSERT_NE(List.GetBlock(R), nullptr);
    ASSERT_TRUE(InListOrder(List));
  }
  for (int I = 0; I < 200; ++I) {
    std::uniform_real_distribution<double> At(0, Records * 30);
    ASSERT_GE(List.Add("added", 0, 0, static_cast<long double>(At(Random))), 0);
  }
  EXPECT_TRUE(InListOrder(List));
  EXPECT_EQ(List.Count(), Records * 6 + 200);
  EXPECT_TRUE(List.AllBlocksLoaded());

  // A changed onset is sorted in at the end of the next update bracket, not before.
  TEDFPlusAnnotation* First = List.Items(0);
  List.BeginUpdate();
  First->SetOnset(Records * 30 + 5);
  EXPECT_EQ(List.Items(0), First);
  List.EndUpdate();
  EXPECT_EQ(List.Items(List.Count() - 1), First);
  EXPECT_TRUE(InListOrder(List));
}

TEST(EDFplusAnnotationList, AddingByTime) {
  TCustomEDFplusAnnotationList Empty(30);
  EXPECT_EQ(Empty.Add("x", 0, 0, 5), -1);
  EXPECT_EQ(Empty.LastError(), AnnListErrNoBlock);
  EXPECT_EQ(Empty.Count(), 0);

  // Records 0..5 at 100, 130, ..., 250 and record 6 at 400: a gap after record 5.
  TCustomEDFplusAnnotationList List(30);
  AddRecords(List, 6, 30);
  for (int32_t R = 0; R < 6; ++R) List.SetBlockOnset(R, 100 + 30 * R);
  List.SetBlockOnset(6, 400);
  struct TCase {
    long double Onset;
    int32_t Record;
  };
  for (const TCase& C :
       std::vector<TCase>{{50, 0}, {100, 0}, {129.5, 0}, {130, 1}, {265, 5}, {300, 5}, {399, 5}, {400, 6}, {1000, 6}}) {
    SCOPED_TRACE(static_cast<double>(C.Onset));
    EXPECT_EQ(List.BlockIndexOfTime(C.Onset), C.Record);
    int32_t I = List.Add("x", 0, 0, C.Onset);
    ASSERT_GE(I, 0);
    EXPECT_EQ(List.Items(I)->DataRecord(), C.Record);
    EXPECT_EQ(List.Items(I)->Onset(), C.Onset);
    EXPECT_TRUE(List.GetBlock(C.Record)->IsModified());
  }
  // 30-s records from 0: 65 s lies in record 2.
  TCustomEDFplusAnnotationList Thirty(30);
  AddRecords(Thirty, 5, 30);
  EXPECT_EQ(Thirty.BlockIndexOfTime(65), 2);

  EXPECT_EQ(List.Add("x", 0, 0, std::numeric_limits<long double>::quiet_NaN()), -1);
  EXPECT_EQ(List.LastError(), AnnListErrAddFailed);
  EXPECT_EQ(List.AddToBlock(99, "x", 0, 0, 5), -1);
  EXPECT_EQ(List.LastError(), AnnListErrAddFailed);
}

TEST(EDFplusAnnotationList, DuplicatesAndEquality) {
  TCustomEDFplusAnnotationList List(1);
  AddRecords(List, 10, 1);
  List.Add("Apnea", 0, 10, 5);
  List.Add("apnea", 0, 10, 5);
  List.Add("Apnea", 0, 10, 5 + 1e-17L);  // the same onset within the tolerance
  List.Add("Apnea", 1, 10, 5);           // another signal
  List.Add("Apnea", 0, 11, 5);           // another duration
  TEDFPlusAnnotation Probe(nullptr, 0, "APNEA", 10, 5, 0);
  EXPECT_EQ(List.IndexOfEqual(Probe), 0);
  TEDFPlusAnnotation Other(nullptr, 0, "Apnea", 10, 6, 0);
  EXPECT_EQ(List.IndexOfEqual(Other), -1);

  for (auto R : {0, 5}) List.GetBlock(R)->SetModified(false);
  List.RemoveDuplicates(false);
  EXPECT_EQ(Texts(List), (std::vector<std::string>{"Apnea", "apnea", "Apnea", "Apnea"}));
  EXPECT_TRUE(List.GetBlock(5)->IsModified());
  List.RemoveDuplicates(true);
  EXPECT_EQ(Texts(List), (std::vector<std::string>{"Apnea", "apnea", "Apnea"}));
}

TEST(EDFplusAnnotationList, CursorWalks) {
  TCustomEDFplusAnnotationList List(1);
  AddRecords(List, 10, 1);
  for (int I = 9; I >= 0; --I) List.Add("a" + std::to_string(I), 0, 0, I);
  TEDFPlusAnnotation* A = nullptr;
  std::vector<std::string> Walked;
  for (bool Ok = List.FirstItem(A); Ok; Ok = List.NextItem(A)) Walked.push_back(A->Text());
  EXPECT_EQ(Walked, Texts(List));
  EXPECT_EQ(Walked.front(), "a0");

  TEDFPlusAnnotation* None = nullptr;
  EXPECT_FALSE(List.NextItem(None));
  EXPECT_EQ(List.LastError(), AnnListErrNoCurrent);
  ASSERT_TRUE(List.FirstItem(A));
  EXPECT_FALSE(List.PriorItem(A));
  EXPECT_EQ(List.LastError(), AnnListErrNoPrior);
  ASSERT_TRUE(List.LastItem(A));
  ASSERT_TRUE(List.PriorItem(A));
  EXPECT_EQ(A->Text(), "a8");

  ASSERT_TRUE(List.FindFirstFrom(A, 4.5));
  EXPECT_EQ(A->Text(), "a5");
  EXPECT_FALSE(List.FindFirstFrom(A, 9.5));

  // The internal cursor survives a nested walk.
  EXPECT_EQ(List.First()->Text(), "a0");
  EXPECT_EQ(List.Next()->Text(), "a1");
  EXPECT_EQ(List.LastAnnotationEndOffset(), 9);
  EXPECT_EQ(List.Next()->Text(), "a2");
  // Deleting the cursor's annotation ends its walk instead of leaving it dangling.
  List.Delete(List.IndexOf(List.Items(2)));
  EXPECT_EQ(List.Next(), nullptr);
}

TEST(EDFplusAnnotationList, ModifiedState) {
  TCustomEDFplusAnnotationList List(1);
  AddRecords(List, 3, 1);
  for (int32_t R = 0; R < 3; ++R) List.GetBlock(R)->SetModified(false);
  EXPECT_FALSE(List.IsModified());
  List.Add("x", 0, 0, 1.5);
  TEDFPlusAnnotationDataBlock* Block = List.GetBlock(1);
  EXPECT_TRUE(Block->IsModified());
  Block->SetModified(false);
  EXPECT_FALSE(List.IsModified());

  TEDFPlusAnnotation* A = List.Items(0);
  A->SetOnset(1.5 + 1e-18L);  // within the tolerance: no change
  A->SetDuration(0);
  A->SetText("x");
  EXPECT_FALSE(A->Modified());
  A->SetDuration(1e-30L);
  EXPECT_TRUE(A->Modified());
  EXPECT_TRUE(Block->IsModified());
  EXPECT_FALSE(Block->ModifiedFlag());
  Block->SetModified(false);
  EXPECT_FALSE(A->Modified());

  EXPECT_EQ(List.Remove(A), 0);
  EXPECT_TRUE(Block->IsModified());
  EXPECT_EQ(List.Remove(A), -1);
}

TEST(EDFplusAnnotationList, RecordOnsetsTellContinuityAndTimeOrder) {
  struct TCase {
    const char* Name;
    std::vector<long double> Onsets;
    bool Continuous;
    bool Ascending;
  };
  const std::vector<TCase> Cases = {
      {"continuous", {0, 1, 2, 3}, true, true},
      {"gaps", {0, 2, 3 - 1e-15L, 4.5, 10}, false, true},
      {"overlap", {0, 2, 2.5, 4}, false, false},
      {"back in time", {0, 5, 1}, false, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TEDFplusAnnotationList List(1);
    for (size_t R = 0; R < C.Onsets.size(); ++R) List.SetBlockOnset(static_cast<int32_t>(R), C.Onsets[R]);
    EXPECT_EQ(List.BlocksContinuous(), C.Continuous);
    EXPECT_EQ(List.BlocksAscending(), C.Ascending);
  }
  TCustomEDFplusAnnotationList Base(1);
  Base.SetBlockOnset(0, 0);
  Base.SetBlockOnset(2, 2);
  EXPECT_FALSE(Base.BlocksContinuous());  // block 1 is missing
  EXPECT_TRUE(Base.BlocksAscending());
}

TEST(EDFplusAnnotationList, FileListLoadsBlocksOnFirstNeed) {
  TEDFplusAnnotationList List(10);
  std::vector<int32_t> Loaded;
  const int32_t Records = 6;
  List.OnNeedBlock = [&](TEDFplusAnnotationList* Sender, int32_t R, bool& Ok) {
    if (R < 0 || R >= Records) {
      Ok = false;
      return Records;
    }
    Loaded.push_back(R);
    std::vector<uint8_t> B = RecordTALs(R * 10, {{R * 10 + 1, "in " + std::to_string(R)}});
    Sender->ParseBlockTALs(R, B.data(), 0, static_cast<int32_t>(B.size()));
    Ok = true;
    return R;
  };
  EXPECT_EQ(List.BlockCount(), Records);
  EXPECT_FALSE(List.AllBlocksLoaded());
  TEDFPlusAnnotation* A = nullptr;
  ASSERT_TRUE(List.FirstItem(A));
  EXPECT_EQ(Loaded, (std::vector<int32_t>{0}));
  std::vector<std::string> Walked;
  for (bool Ok = true; Ok; Ok = List.NextItem(A)) Walked.push_back(A->Text());
  EXPECT_EQ(Walked.size(), static_cast<size_t>(Records));
  EXPECT_EQ(Loaded, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(List.AllBlocksLoaded());

  // Reloading forgets edits and reads every record once more.
  List.Add("edit", 0, 0, 35);
  List.Clear();
  EXPECT_EQ(List.Count(), Records);
  EXPECT_FALSE(List.IsModified());
  EXPECT_EQ(Loaded.size(), static_cast<size_t>(2 * Records));

  // A time in a record not read yet loads the records up to it.
  TEDFplusAnnotationList Lazy(10);
  Lazy.OnNeedBlock = List.OnNeedBlock;
  Loaded.clear();
  EXPECT_EQ(Lazy.BlockIndexOfTime(25), 2);
  EXPECT_EQ(Loaded, (std::vector<int32_t>{0, 1, 2}));
  ASSERT_TRUE(Lazy.FindFirstFrom(A, 20));
  EXPECT_EQ(A->Text(), "in 2");
}

TEST(EDFplusAnnotationList, MaxTALBytesAndReassigning) {
  TCustomEDFplusAnnotationList List(10);
  AddRecords(List, 3, 10);
  List.Add("abc", 0, 0, 15);
  List.Add("abcdef", 0, 0, 25);
  EXPECT_EQ(List.MaxTALBytes(0), 6 + static_cast<int32_t>(FormatTAL(25, 0, "abcdef").size()) + 1);
  EXPECT_EQ(List.MaxTALBytes(1), 0);

  // With 5-s records the annotations belong elsewhere.
  List.SetRecordDuration(5);
  for (int32_t R = 0; R < 6; ++R) List.SetBlockOnset(R, 5 * R);
  for (int32_t R = 0; R < 6; ++R) List.GetBlock(R)->SetModified(false);
  EXPECT_TRUE(List.ReassignDataRecords());
  EXPECT_EQ(List.Items(0)->DataRecord(), 3);
  EXPECT_EQ(List.Items(1)->DataRecord(), 5);
  // The records that lose and gain an annotation must both be written again.
  EXPECT_TRUE(List.GetBlock(1)->IsModified());
  EXPECT_TRUE(List.GetBlock(3)->IsModified());
  EXPECT_FALSE(List.GetBlock(4)->IsModified());
}

TEST(EDFplusAnnotationList, DateTimes) {
  TCustomEDFplusAnnotationList List(30);
  List.AddContinuousBlocks(0, 4, 0);
  IHPDateTime Start = THPDateTime::CreateDateSeconds(36000, 3600.5L);
  List.SetStartDateTime(Start);
  Start->AddSeconds(1000);  // the list keeps its own copy
  EXPECT_EQ(List.StartDateTime()->SecondsOfDay(), 3600.5L);
  EXPECT_EQ(List.GetFirstAnnotationTime()->SecondsOfDay(), 3600.5L);
  EXPECT_EQ(List.BlockIndexOfDateTime(THPDateTime::CreateDateSeconds(36000, 3600.5L + 65)), 2);
  EXPECT_TRUE(List.GetBlock(2)->ContainsDateTime(THPDateTime::CreateDateSeconds(36000, 3600.5L + 65)));
  List.Add("a", 0, 40, 10);
  List.Add("b", 0, 5, 70);
  EXPECT_EQ(List.GetFirstAnnotationTime()->SecondsOfDay(), 3610.5L);
  EXPECT_EQ(List.GetLastAnnotationEndTime()->SecondsOfDay(), 3675.5L);
  EXPECT_EQ(List.Items(1)->GetOnsetDateTime()->SecondsOfDay(), 3670.5L);
  EXPECT_EQ(List.Items(1)->GetEndDateTime()->SecondsOfDay(), 3675.5L);
  EXPECT_EQ(List.FirstAnnotationOffset(), 10);
  EXPECT_EQ(List.LastAnnotationEndOffset(), 75);
}

TEST(EDFplusAnnotationList, LastEndFollowsEveryChange) {
  // The latest end is kept as annotations arrive; each change that can lower it counts.
  TCustomEDFplusAnnotationList List(1);
  List.AddContinuousBlocks(0, 100, 0);
  List.SetStartDateTime(THPDateTime::CreateDateSeconds(40000, 0));
  EXPECT_EQ(List.LastAnnotationEndOffset(), 0);
  List.Add("a", 0, 2, 10);
  List.Add("b", 0, 30, 20);
  List.Add("c", 0, 0, 40);
  List.Add("d", 0, 1, 5);
  EXPECT_EQ(List.LastAnnotationEndOffset(), 50);
  TEDFPlusAnnotation* B = List.Items(List.IndexOf(List.Items(2)));
  ASSERT_EQ(B->Text(), "b");
  B->SetDuration(5);
  EXPECT_EQ(List.LastAnnotationEndOffset(), 40);
  List.Items(List.Count() - 1)->SetOnset(30);  // c
  EXPECT_EQ(List.LastAnnotationEndOffset(), 30);
  List.Delete(List.Count() - 1);
  EXPECT_EQ(List.LastAnnotationEndOffset(), 25);
  List.SetStartDateTime(THPDateTime::CreateDateSeconds(40000, 3));
  EXPECT_EQ(List.LastAnnotationEndOffset(), 22);
  const std::string Late = std::string("+90\x15") + "0.5\x14" + "late\x14" + '\0';
  const std::vector<uint8_t> Bytes(Late.begin(), Late.end());
  List.ParseBlockTALs(0, Bytes.data(), 1, static_cast<int32_t>(Bytes.size()));
  EXPECT_EQ(List.LastAnnotationEndOffset(), 90.5L);
  // An annotation read from a record goes, and the next one read takes its place.
  List.Delete(List.Count() - 1);
  EXPECT_EQ(List.LastAnnotationEndOffset(), 22);
  List.ParseBlockTALs(1, Bytes.data(), 1, static_cast<int32_t>(Bytes.size()));
  EXPECT_EQ(List.Items(List.Count() - 1)->Text(), "late");
  EXPECT_EQ(List.LastAnnotationEndOffset(), 90.5L);
  List.Clear();
  EXPECT_EQ(List.LastAnnotationEndOffset(), 0);
}

TEST(EDFplusAnnotationList, MovingTheStart) {
  const double Day = 40000;
  auto MakeList = [&](TCustomEDFplusAnnotationList& List) {
    List.SetRecordDuration(1);
    List.AddContinuousBlocks(0, 100, 0);
    List.SetStartDateTime(THPDateTime::CreateDateSeconds(Day, 0));
    List.Add("first", 0, 0, 40);
    List.Add("later", 0, 2, 60.5);
  };
  {
    // 30 s later: records 0..29 go, the onsets count from the new start.
    TCustomEDFplusAnnotationList List(1);
    MakeList(List);
    List.SetStartDateTime(THPDateTime::CreateDateSeconds(Day, 30));
    EXPECT_EQ(List.BlockCount(), 70);
    EXPECT_EQ(List.GetBlock(0)->RecordOnset(), 0);
    EXPECT_EQ(List.GetBlock(69)->RecordOnset(), 69);
    EXPECT_EQ(List.GetBlock(69)->DataRecord(), 69);
    EXPECT_EQ(List.Items(0)->Onset(), 10);
    EXPECT_EQ(List.Items(0)->DataRecord(), 10);
    EXPECT_EQ(List.Items(1)->DataRecord(), 30);
    EXPECT_EQ(List.Items(1)->GetOnsetDateTime()->SecondsOfDay(), 60.5L);
    EXPECT_TRUE(List.BlocksContinuous());
  }
  {
    // Past the first annotation: refused, nothing changes.
    TCustomEDFplusAnnotationList List(1);
    MakeList(List);
    EXPECT_THROW(List.SetStartDateTime(THPDateTime::CreateDateSeconds(Day, 50)), EEDFplusTAL);
    EXPECT_EQ(List.BlockCount(), 100);
    EXPECT_EQ(List.Items(0)->Onset(), 40);
    EXPECT_EQ(List.StartDateTime()->SecondsOfDay(), 0);
  }
  {
    // 5 s earlier: five empty records in front.
    TCustomEDFplusAnnotationList List(1);
    MakeList(List);
    List.SetStartDateTime(THPDateTime::CreateDateSeconds(Day - 1, 86395));
    ASSERT_EQ(List.BlockCount(), 105);
    for (int32_t R = 0; R < 8; ++R) EXPECT_EQ(List.GetBlock(R)->RecordOnset(), R);
    EXPECT_EQ(List.Items(0)->Onset(), 45);
    EXPECT_EQ(List.Items(0)->DataRecord(), 45);
    EXPECT_TRUE(List.BlocksContinuous());
  }
}

TEST(EDFplusAnnotationList, BlockOfATimeMatchesTheRecordWalk) {
  // Lists whose records are in order are searched by bisection; the answer must be the
  // one of walking the records: the record that holds the time, else the last record
  // starting before it, else the first record.
  std::mt19937 Random(5);
  for (long double Duration : {30.0L, 1.0L, 0.25L, 0.0L}) {
    TCustomEDFplusAnnotationList List(Duration);
    long double Onset = 0.5;
    std::vector<long double> Onsets;
    for (int32_t R = 0; R < 300; ++R) {
      Onsets.push_back(Onset);
      List.SetBlockOnset(R, Onset);
      Onset += std::max(Duration, 0.1L) * (Random() % 4 == 0 ? 3 : 1);  // some gaps
    }
    auto Walk = [&](long double X) {
      int32_t Candidate = -1;
      for (int32_t R = 0; R < static_cast<int32_t>(Onsets.size()); ++R) {
        if (List.GetBlock(R)->ContainsTime(X)) return R;
        if (X >= Onsets[R]) {
          Candidate = R;
        } else {
          return Candidate >= 0 ? Candidate : R;
        }
      }
      return Candidate;
    };
    std::uniform_real_distribution<double> Time(-10, static_cast<double>(Onset) + 10);
    for (int I = 0; I < 2000; ++I) {
      long double X = I % 3 == 0 ? Onsets[Random() % Onsets.size()] : static_cast<long double>(Time(Random));
      if (I % 7 == 0) X = std::nextafter(X, -1e9L);
      ASSERT_EQ(List.BlockIndexOfTime(X), Walk(X)) << static_cast<double>(Duration) << " " << static_cast<double>(X);
    }
  }
}

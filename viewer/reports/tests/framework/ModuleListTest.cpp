// The module list: what it hands its modules, finding a module by class and period, and copying a module's
// table settings.
#include "viewer/reports/framework/EDFplusAnalysisModuleList.h"

#include <gtest/gtest.h>

#include <memory>

#include "ReportsTestSupport.h"
#include "framework/TestModule.h"
#include "viewer/reports/sleep/HypnogramAnalysisModule.h"
#include "viewer/reports/sleep/NapAnalysisModule.h"

namespace quorvel {
namespace {

using reportstest::TTestModule;

TEST(ModuleList, HandsItsModulesTheFileDocumentAndItself) {
  reportstest::TAnnotationFile Night;
  TXMLTree Document;
  TCustomEDFplusAnalysisModuleList List;
  List.SetEDFFile(&Night.File);
  // The module joins after SetEDFFile but before SetDocument, so both routes are checked: Add
  // passes on what the list already has, and a later setter reaches modules already in the list.
  TCustomEDFplusAnalysisModule* A = List.Add(std::make_unique<TTestModule>("A", nullptr));
  EXPECT_EQ(A->EDFFile(), &Night.File);
  EXPECT_EQ(A->Iterator().List(), &Night.File.Annotations());
  EXPECT_EQ(A->ModuleList(), &List);
  EXPECT_EQ(A->Document(), nullptr);
  List.SetDocument(&Document);
  EXPECT_EQ(A->Document(), &Document);
  List.SetEDFFile(nullptr);
  EXPECT_EQ(A->Iterator().List(), nullptr);

  List.Add(std::make_unique<THypnogramModule>(&List));
  List.Add(std::make_unique<TNapAnalysisModule>(&List));
  // The nap module also answers to TCustomHypnogramModule, so only the period index tells the two
  // apart: period 0 finds index 1, period 1 finds index 2. No nap module of period 0 remains.
  List.Items(2)->SetPeriodIndex(1);
  EXPECT_EQ(List.IndexOfClass<TCustomHypnogramModule>(0), 1);
  EXPECT_EQ(List.IndexOfClass<TCustomHypnogramModule>(1), 2);
  EXPECT_EQ(List.IndexOfClass<TNapAnalysisModule>(0), -1);
  // Deleting the hypnogram moves the nap module from index 2 to 1. Period 0 then has no match, and
  // index 2 lies past the end.
  List.Delete(1);
  EXPECT_EQ(List.Count(), 2);
  EXPECT_EQ(List.IndexOfClass<TCustomHypnogramModule>(0), -1);
  EXPECT_THROW(List.Delete(2), ERangeError);
}

TEST(ModuleList, AssignCopiesTheTableAndTheAnnotationFile) {
  reportstest::TAnnotationFile Night;
  TNapAnalysisModule Nap(nullptr);
  Nap.SetEDFFile(&Night.File);
  Nap.SetRowCount(3);
  TTestModule Copy("Copy", nullptr);
  // Source and target differ in class. The target takes over table, file and filter but keeps its
  // own Name.
  Copy.Assign(Nap);
  EXPECT_EQ(Copy.GetTableName(), "NapAnalysis");
  EXPECT_EQ(Copy.Columns(), Nap.Columns());
  EXPECT_EQ(Copy.RowCount(), 3);
  EXPECT_TRUE(Copy.HasTable());
  EXPECT_EQ(Copy.EDFFile(), &Night.File);
  EXPECT_EQ(Copy.Iterator().GetFilter(), Nap.Iterator().GetFilter());
  EXPECT_EQ(Copy.Name(), "Copy");
}

}  // namespace
}  // namespace quorvel

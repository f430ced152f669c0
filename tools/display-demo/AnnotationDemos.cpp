// The annotation-filter demos.
#include "tools/display-demo/AnnotationDemos.h"

#include <QComboBox>
#include <QLineEdit>

#include <cstdio>

#include "foundation/Colors.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/display/annotations/AnnotationsScreen.h"
#include "viewer/display/annotations/FrmShowAnnotations.h"
#include "viewer/display/dialogs/FrmModifyAnnotationSignals.h"
#include "viewer/display/dialogs/FrmRegExprBuilder.h"

namespace quorvel::demo {

// Both patterns go in as text through SetFilterExpression: the plain one joins two rules with an
// OR, the advanced one nests an OR inside an AND. The form comes back unshown and not modal, so
// the caller shows it and other windows stay usable beside it.
std::unique_ptr<QWidget> MakeFilterBuilderDemo(bool Advanced) {
  auto Form = std::make_unique<TFrmRegExprBuilder>();
  Form->setWindowTitle(Advanced ? "Filter builder (advanced)" : "Filter builder");
  Form->SetFilterExpression(Advanced ? "(apnea)&((Obstructive)|(Central))" : "((?i)apnea)|(^Hypo)");
  Form->setModal(false);
  return Form;
}

std::unique_ptr<QWidget> MakeFilterOrderDemo() {
  auto Form = std::make_unique<TFrmRegExprBuilder>();
  Form->setWindowTitle("Filter builder (OR after AND)");
  // apnea AND Obstructive OR Central: the OR cannot follow the AND, and OK says why beside it.
  const char* Texts[] = {"apnea", "Obstructive", "Central"};
  // The first entry is only a filler: the loop sets an operator from the second row on, since an
  // operator joins a row to the one before it.
  const int32_t Operators[] = {0, froAnd, froOr};
  for (size_t I = 0; I < 3; ++I) {
    if (I > 0) Form->CBOperator[I]->setCurrentIndex(Operators[I]);
    Form->ComboBox[I]->setCurrentIndex(frkContain);
    Form->Edit[I]->setText(Texts[I]);
  }
  Form->setModal(false);
  return Form;
}

std::unique_ptr<QWidget> MakeAnnotationBarsDemo() {
  auto Form = std::make_unique<TFrmModifyAnnotationSignals>();
  Form->AddBar(1, "0:(+1)", false, clBlack, clRed, true, "");
  Form->AddBar(2, "0:(+2)", true, clBlack, clLime, true, "((?i)apnea)|(^Hypo)");
  Form->AddBar(-1, "0:(+3)", true, clWhite, clBlue, false, "Sleep stage");
  Form->SetOrientation(aoPiled);
  Form->SetPanePercentage(40);
  Form->setModal(false);
  return Form;
}

namespace {

// The recordings, and an active window of two hours.
class TDemoScreen final : public IAnnotationsScreen {
 public:
  TEDFFilesList Files;
  TCustomEDFFilesList* FilesList() override { return &Files; }
  // The period is two hours long in either case. A recording that starts at 16:00 gives 01:00 to
  // 03:00 until SetActivePeriodStart stores another start, which then replaces the default. The
  // result tells whether there is a start at all, so callers must check it before they use the
  // times.
  bool ActivePeriod(IHPDateTime& Start, IHPDateTime& End) override {
    // From nine hours after the start: the middle of the night of the sleep cassette.
    Start = CopyHPDateTimePlusSeconds(Files.GetStartTime(), 9 * 3600);
    End = CopyHPDateTimePlusSeconds(Start, 7200);
    if (FStart) {
      Start = CopyHPDateTime(FStart);
      End = CopyHPDateTimePlusSeconds(FStart, 7200);
    }
    return static_cast<bool>(Start);
  }
  void SetActivePeriodStart(const IHPDateTime& Start) override { FStart = CopyHPDateTime(Start); }
  // Hands out a copy of Filters, as does the query for the whole window below, so row and window
  // give the same sources. It returns true even when the list is empty.
  bool ActiveRowAnnotationSources(std::vector<TAnnotationsSignalProperties>& Sources) override {
    Sources = Filters;
    return true;
  }
  bool ActiveWindowAnnotationSources(std::vector<TAnnotationsSignalProperties>& Sources) override {
    Sources = Filters;
    return true;
  }
  void FocusMainWindow() override {}
  std::vector<TAnnotationsSignalProperties> Filters;

 private:
  IHPDateTime FStart;
};

class TAnnotationsDemo final : public QWidget {
 public:
  TAnnotationsDemo() { Form = new TFrmShowAnnotations(); }
  // The form has no Qt parent, so it is deleted here by hand. It is detached first and goes while
  // Screen still exists, because members are destroyed only after this body has run.
  ~TAnnotationsDemo() override {
    Form->SetContainer(nullptr);
    delete Form;
  }
  TDemoScreen Screen;
  TFrmShowAnnotations* Form;
};

}  // namespace

std::unique_ptr<QWidget> MakeAnnotationsWindowDemo(const std::vector<std::string>& Names) {
  auto Demo = std::make_unique<TAnnotationsDemo>();
  // Set before the first Add, as the mode concerns what happens while a file is being opened.
  Demo->Screen.Files.SetAnnotationLoadMode(AnnotationsAtOpening);
  for (const std::string& Name : Names) {
    if (Demo->Screen.Files.Add(Name, false, true, false) < 0) std::fprintf(stderr, "cannot open %s\n", Name.c_str());
  }
  // The first annotation signal of every EDF+ file: wake and stage 1 in red, stages 1 and 2
  // in blue, so that stage 1 is listed grey.
  for (int32_t F = 0; F < Demo->Screen.Files.Count(); ++F) {
    auto* File = dynamic_cast<TCustomEDFPlusFile*>(Demo->Screen.Files.Files(F));
    // A plain EDF file fails the cast and is skipped; the test for an empty list protects the
    // access to element 0 below.
    if (!File || File->AnnotationSignals().empty()) continue;
    TAnnotationsSignalProperties Red, Blue;
    // Both filters name the same signal, so their matches can overlap. File 0 with its first
    // annotation signal at index 1 gives "0:(1)".
    Red.Definition = Blue.Definition = std::to_string(F) + ":(" + std::to_string(File->AnnotationSignals()[0]) + ")";
    Red.Filter = "Sleep stage (W|1)";
    Red.BarColor = clRed;
    Red.TextColor = clWhite;
    Blue.Filter = "Sleep stage (1|2)";
    Blue.BarColor = clBlue;
    Blue.TextColor = clYellow;
    Demo->Screen.Filters.push_back(Red);
    Demo->Screen.Filters.push_back(Blue);
  }
  // Filters is complete before the form gets the screen, since the screen hands out copies and
  // later additions would not reach a list already taken.
  Demo->Form->SetContainer(&Demo->Screen);
  Demo->Form->MenuItem_CloneFiltersOfActiveSignalClick();
  Demo->Form->MouseEnter();
  Demo->Form->show();
  // The visible window is the form, not the returned widget. The caller must keep that widget, as
  // its destructor deletes the form and its files.
  return Demo;
}

}  // namespace quorvel::demo

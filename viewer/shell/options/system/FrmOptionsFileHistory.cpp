// The page "System/File history".
#include "viewer/shell/options/system/FrmOptionsFileHistory.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

#include "foundation/ExceptionGuard.h"
#include "foundation/ErrorMessage.h"
#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"
#include "foundation/mru/MRUList.h"
#include "foundation/mru/MRUListSettingsStorage.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/shell/options/FrmOptions.h"

namespace quorvel {

// Edits four history numbers in spin boxes: the count of user layouts to keep and the lengths of
// three recently-used lists. The constructor builds one group box per number with a shared lambda;
// LoadControls fills the spin boxes from the settings, CollectChanges compares them with the
// settings and ApplyChanges writes them. FindInvalidSheet refuses the one number the ranges let
// through but the page does not accept. The clear buttons stay outside this path: they change a
// stored list in the settings at once, without touching a spin box.
TFrmOptionsFileHistory::TFrmOptionsFileHistory(TFrmOptions& Dialog) : TFrmOptionsFramework(Dialog) {
  TSFileHistory = new QWidget;
  TSFileHistory->setObjectName("TSFileHistory");
  TSFileHistory->setWindowTitle("File history");
  SetSheet(TSFileHistory);
  const auto Named = [](auto* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
  };
  auto* Sheet = new QVBoxLayout(TSFileHistory);
  // Takes the member pointers by reference and sets them, so each member is valid only after its
  // Group call. A null Clear leaves out the button, and ClearName is then not used.
  const auto Group = [&](QGroupBox*& Box, const char* BoxName, const char* Title, QLabel*& Label, const char* LabelName,
                         const char* Caption, QSpinBox*& Spin, const char* SpinName, QPushButton** Clear,
                         const char* ClearName) {
    Box = Named(new QGroupBox(Title, TSFileHistory), BoxName);
    Label = Named(new QLabel(Caption), LabelName);
    Spin = Named(new QSpinBox, SpinName);
    // A spin box clamps what setValue gives it, so a stored number above the limit is shown, and
    // later collected, as the limit.
    Spin->setRange(0, TCustomMRUList::MaxHistoryLimit);
    auto* Grid = new QGridLayout(Box);
    Grid->addWidget(Label, 0, 0);
    Grid->addWidget(Spin, 0, 1);
    if (Clear != nullptr) {
      *Clear = Named(new QPushButton("Clear list"), ClearName);
      Grid->addWidget(*Clear, 0, 2);
    }
    Grid->setColumnStretch(3, 1);
    Sheet->addWidget(Box);
  };
  Group(GBUserLayout, "GBUserLayout", "User layouts", LblMaximumNrUserLayouts, "LblMaximumNrUserLayouts",
        "Maximum number of user layouts (-1: no limit):", EdtMaxNrUserLayoutFiles, "EdtMaxNrUserLayoutFiles", nullptr,
        "");
  // Replaces the range set by Group, as this number needs -1 for "no limit". The range still
  // contains 0, which FindInvalidSheet has to refuse.
  EdtMaxNrUserLayoutFiles->setRange(-1, 100000);
  Group(GBOpenFile, "GBOpenFile", "Opened files", LblNrOpenFileToRemember, "LblNrOpenFileToRemember",
        "Number of files to remember:", EdtNrOpenFileToRemember, "EdtNrOpenFileToRemember", &BtnOpenFileClear,
        "BtnOpenFileClear");
  Group(GBOpenTemplate, "GBOpenTemplate", "Opened templates", LblNrOpenTemplateToRemember,
        "LblNrOpenTemplateToRemember", "Number of templates to remember:", EdtNrOpenTemplateToRemember,
        "EdtNrOpenTemplateToRemember", &BtnOpenTemplateClear, "BtnOpenTemplateClear");
  Group(GBApplyTemplate, "GBApplyTemplate", "Applied templates", LblNrApplyTemplateToRemember,
        "LblNrApplyTemplateToRemember", "Number of templates to remember:", EdtNrApplyTemplateToRemember,
        "EdtNrApplyTemplateToRemember", &BtnApplyTemplateClear, "BtnApplyTemplateClear");
  Sheet->addStretch(1);

  // The signal also comes from setValue in code, which is why LoadControls and ClearControls put
  // their calls between BeginLoad and EndLoad. Connecting comes after the ranges are set, so
  // building the page reports no change.
  for (QSpinBox* Spin :
       {EdtMaxNrUserLayoutFiles, EdtNrOpenFileToRemember, EdtNrOpenTemplateToRemember, EdtNrApplyTemplateToRemember})
    connect(Spin, &QSpinBox::valueChanged, this,
            Guarded("TFrmOptionsFileHistory", "EdtChange", [this] { NotifyChanged(); }));
  connect(BtnOpenFileClear, &QPushButton::clicked, this,
          Guarded("TFrmOptionsFileHistory", "BtnOpenFileClearClick", [this] { BtnOpenFileClearClick(); }));
  connect(BtnOpenTemplateClear, &QPushButton::clicked, this,
          Guarded("TFrmOptionsFileHistory", "BtnOpenTemplateClearClick", [this] { BtnOpenTemplateClearClick(); }));
  connect(BtnApplyTemplateClear, &QPushButton::clicked, this,
          Guarded("TFrmOptionsFileHistory", "BtnApplyTemplateClearClick", [this] { BtnApplyTemplateClearClick(); }));
}

void TFrmOptionsFileHistory::InitializePage() {
  TFrmOptionsFramework::InitializePage();
  OptionsDialog()->RegisterOptionSheet(TSFileHistory, "System/File history", rdAlways);
}

TQuorvelKeyValueIds TFrmOptionsFileHistory::GetEditedSettings() const {
  TQuorvelKeyValueIds Ids;
  // The same four keys are paired with their spin boxes in LoadControls, CollectChanges and
  // ApplyChanges. A new number has to be added in each of these places, and its spin box also in
  // ClearControls and in the constructor's connect loop.
  for (TQuorvelKeyValueId Id :
       {kvMaxNrUserLayoutFilesToKeep, kvHistoryNrOpenFile, kvHistoryNrOpenTemplate, kvHistoryNrApplyTemplate})
    Ids.Include(Id);
  return Ids;
}

void TFrmOptionsFileHistory::LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) {
  // A null Sheet means that every sheet is to be loaded; a call for another page's sheet leaves
  // this one as it is.
  if (Settings() == nullptr || (Sheet != nullptr && Sheet != TSFileHistory)) return;
  BeginLoad();
  // The third value stands in for a setting that is missing, blank or not a number: no limit for
  // the user layouts, 10 entries for the lists. A stored " 7 " is trimmed and shown as 7, while an
  // empty text for the opened files shows 10.
  for (auto [Spin, Id, Missing] : {std::tuple{EdtMaxNrUserLayoutFiles, kvMaxNrUserLayoutFilesToKeep, -1},
                                   std::tuple{EdtNrOpenFileToRemember, kvHistoryNrOpenFile, 10},
                                   std::tuple{EdtNrOpenTemplateToRemember, kvHistoryNrOpenTemplate, 10},
                                   std::tuple{EdtNrApplyTemplateToRemember, kvHistoryNrApplyTemplate, 10}})
    Spin->setValue(StrToIntDef(Trim(Settings()->GetValue(Id, Mask, "")), Missing));
  EndLoad();
}

void TFrmOptionsFileHistory::ClearControls() {
  BeginLoad();
  // Zero lies in all four ranges, so it is really shown. For the user layouts it is a cleared
  // state only: FindInvalidSheet reports it until another number is entered.
  for (QSpinBox* Spin :
       {EdtMaxNrUserLayoutFiles, EdtNrOpenFileToRemember, EdtNrOpenTemplateToRemember, EdtNrApplyTemplateToRemember})
    Spin->setValue(0);
  EndLoad();
}

void TFrmOptionsFileHistory::CollectChanges() {
  if (Settings() == nullptr) return;
  // The numbers are compared as text, in the same form in which ApplyChanges writes them.
  for (auto [Spin, Id] : {std::pair{EdtMaxNrUserLayoutFiles, kvMaxNrUserLayoutFilesToKeep},
                          std::pair{EdtNrOpenFileToRemember, kvHistoryNrOpenFile},
                          std::pair{EdtNrOpenTemplateToRemember, kvHistoryNrOpenTemplate},
                          std::pair{EdtNrApplyTemplateToRemember, kvHistoryNrApplyTemplate}})
    MarkIfChangedString(IntToStr(Spin->value()), Id, "", ReadMask());
}

void TFrmOptionsFileHistory::ApplyChanges() {
  if (Settings() == nullptr) return;
  for (auto [Spin, Id] : {std::pair{EdtMaxNrUserLayoutFiles, kvMaxNrUserLayoutFilesToKeep},
                          std::pair{EdtNrOpenFileToRemember, kvHistoryNrOpenFile},
                          std::pair{EdtNrOpenTemplateToRemember, kvHistoryNrOpenTemplate},
                          std::pair{EdtNrApplyTemplateToRemember, kvHistoryNrApplyTemplate}})
    WriteStringIfChanged(IntToStr(Spin->value()), Id, WriteLayer());
}

QWidget* TFrmOptionsFileHistory::FindInvalidSheet() {
  // Only this number needs a check, as 0 is allowed for the lists and the spin boxes keep out
  // everything beyond their ranges. A null result means the page is valid.
  if (EdtMaxNrUserLayoutFiles->value() != 0) return nullptr;
  Errors()->Add("Max number of user layouts value cannot be 0");
  // The sheet is brought up before the edit gets the focus, so that the user sees which number is
  // meant.
  OptionsDialog()->ShowSheet(TSFileHistory);
  EdtMaxNrUserLayoutFiles->setFocus();
  return TSFileHistory;
}

void TFrmOptionsFileHistory::AfterLoad() {
  EdtMaxNrUserLayoutFiles->setToolTip("The maximum number of user layout files to keep");
  const auto Hint = [](const char* What) { return QString("The number of %1 to remember").arg(What); };
  EdtNrOpenFileToRemember->setToolTip(Hint("opened files"));
  EdtNrOpenTemplateToRemember->setToolTip(Hint("opened templates"));
  EdtNrApplyTemplateToRemember->setToolTip(Hint("applyed templates"));
}

// Works on a temporary list tied to the settings under Id, so one method serves all three buttons.
void TFrmOptionsFileHistory::ClearStoredList(TQuorvelKeyValueId Id) {
  if (Settings() == nullptr) return;
  TMRUList List;
  TMRUListSettingsStorage Storage;
  // Without automatic saving, the stored list is written by the one Save at the end and not by the
  // steps before it.
  List.SetAutoSaveList(false);
  // The widest limit is set before Load, so the length does not depend on the number now in the
  // spin box.
  List.SetMaxHistory(TCustomMRUList::MaxHistoryLimit);
  Storage.SetStorageId(slUser);
  List.SetMRUStorage(&Storage);
  // The storage must know its layer, the settings and the key before Load and Save go through it.
  BindMRUStorage(Storage, Settings(), Id);
  List.Load();
  List.Clear();
  List.Save();
}

void TFrmOptionsFileHistory::BtnOpenFileClearClick() { ClearStoredList(kvMRUOpenFile); }
void TFrmOptionsFileHistory::BtnOpenTemplateClearClick() { ClearStoredList(kvMRUOpenTemplate); }
void TFrmOptionsFileHistory::BtnApplyTemplateClearClick() { ClearStoredList(kvMRUApplyTemplate); }

}  // namespace quorvel

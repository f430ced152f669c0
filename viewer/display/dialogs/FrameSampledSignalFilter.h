// The editor of a sampled signal's filter chain (filter texts joined by single blanks,
// applied in order), embedded by the filter dialog and by other dialogs without its apply
// buttons: the list of the chain's filters with add, quick add, remove, remove all and
// reordering by drag and drop, and a panel of the selected filter's numeric settings with
// validation (Set) and Cancel.
//
// Edit states: 0 idle (the chain may be applied elsewhere), 1 a filter was just added and
// waits for Set or Cancel (Cancel removes it), 2 a setting was typed and waits for Set or
// Cancel (Cancel reloads the values). Changed turns true on every change of the chain and
// false on loading, apply, apply to and cancel changes. The frame owns the filter it shows,
// never the signal it is given. GUI thread only.
#pragma once

#include <QListWidget>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;

namespace quorvel {

class TCustomFilter;
class TEDFSamplesCombiSignal;

// The list of the chain: a drag starts only over an item, and a drop moves the list's current
// item to the item under the drop (instead of Qt's own move of the dragged rows).
class TFilterListBox final : public QListWidget {
  Q_OBJECT

 public:
  // The format of the drag's data.
  static constexpr const char* MimeType = "application/x-quorvel-filter-item";

  explicit TFilterListBox(QWidget* Parent = nullptr);

  // A drop over the item at Target (always a valid row).
  std::function<void(int32_t Target)> OnDropAt;
  // The last press was over an item.
  bool DragValid() const { return FDragValid; }

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void startDrag(Qt::DropActions Actions) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

 private:
  bool FDragValid = false;
};

class TFrameSampledSignalFilter : public QWidget {
  Q_OBJECT

 public:
  using TNotify = std::function<void(TFrameSampledSignalFilter* Sender)>;
  using TEditStateChange = std::function<void(TFrameSampledSignalFilter* Sender, uint8_t State)>;

  // Loaded: the apply buttons shown, no filter, idle, enabled, the quick-add menu built.
  explicit TFrameSampledSignalFilter(QWidget* Parent = nullptr);
  ~TFrameSampledSignalFilter() override;

  // ---- The chain ----
  // Loads a chain: one item per blank-separated filter text; no current filter; idle and
  // unchanged afterwards.
  void SetFilterText(const std::string& Text);
  // The items joined by single blanks.
  std::string GetFilterText() const;
  // Hz; only filters built afterwards get it.
  void SetSampleFrequency(double Fs) { FSampleFrequency = Fs; }
  void SetDimension(const std::string& Dimension) { FDimension = Dimension; }
  // Not owned. A signal gives its sample frequency, its dimension and its chain.
  void SetSamplesSignal(TEDFSamplesCombiSignal* Signal);
  void SetShowApplyButtons(bool Value);
  void SetOnApply(TNotify Handler);
  void SetOnApplyTo(TNotify Handler);
  void SetOnCancelChanges(TNotify Handler);

  // ---- Operations ----
  // Appends the filter text Name (a bare short name gives default settings) and opens it for
  // editing (state 1).
  void AddFilter(const std::string& Name);
  void RemoveFilter(int32_t Index);
  void SetEditState(uint8_t State);
  void SetChanged(bool Value);
  // The settings panel from the current filter.
  void LoadSettings();
  // Gives Filter the sample frequency and dimension; a log-float filter of an EDF+ signal
  // takes its coding from the signal's prefiltering text.
  void PrepareFilter(TCustomFilter& Filter);
  void FiltersChanged();
  void UpdateApplyButtons();

  // ---- Handlers (the controls run them through the exception guard) ----
  void BtnAddClick();
  void BtnAddQuickClick();
  void BtnRemoveClick();
  void BtnRemoveAllClick();
  void BtnSetClick();
  void BtnCancelClick();
  void BtnApplyClick();
  void BtnApplyToClick();
  void BtnCancelChangesClick();
  // The list's click handling: the current item becomes the filter shown.
  void LBSelectedFiltersClick();
  // The list's current item moves to Target.
  void LBSelectedFiltersDragDrop(int32_t Target);

  // ---- State ----
  TCustomFilter* CurrentFilter() const { return FCurrentFilter.get(); }
  int32_t SelectedIndex() const { return FSelectedIndex; }
  uint8_t EditState() const { return FEditState; }
  bool Changed() const { return FChanged; }
  double SampleFrequency() const { return FSampleFrequency; }
  const std::string& Dimension() const { return FDimension; }
  bool ShowApplyButtons() const { return FShowApplyButtons; }
  TEDFSamplesCombiSignal* SamplesSignal() const { return FSamplesSignal; }

  TEditStateChange OnEditStateChange;
  TNotify OnFiltersChanged;
  // Shows a dialog modally and returns its result; exec() when empty (tests script it).
  std::function<int(QDialog& Dialog)> ShowModal;

  QWidget* PnlLeft;
  QGroupBox* GBFilters;
  TFilterListBox* LBSelectedFilters;
  QWidget* PnlLeftBottom;
  QPushButton* BtnAddQuick;
  QPushButton* BtnAdd;
  QPushButton* BtnRemove;
  QPushButton* BtnRemoveAll;
  QFrame* Bevel;
  QPushButton* BtnApply;
  QPushButton* BtnApplyTo;
  QPushButton* BtnCancelChanges;
  QSplitter* Splitter;
  QWidget* PnlRight;
  QGroupBox* GBFilterSettings;
  std::array<QLabel*, 4> LblSetting{};
  std::array<QLineEdit*, 4> EdtSetting{};
  std::array<QLabel*, 4> LblDimension{};
  QWidget* PnlRightBottom;
  QPushButton* BtnSet;
  QPushButton* BtnCancel;
  QMenu* pmQuickAdd;

 protected:
  void changeEvent(QEvent* Event) override;

 private:
  // The current item becomes Row (none for -1), the only selected one.
  void SetCurrentItem(int32_t Row);
  void BuildQuickAddMenu();

  std::unique_ptr<TCustomFilter> FCurrentFilter;
  int32_t FSelectedIndex = -1;
  uint8_t FEditState = 0;
  bool FChanged = false;
  TNotify FOnApply;
  TNotify FOnApplyTo;
  TNotify FOnCancelChanges;
  double FSampleFrequency = 0;
  std::string FDimension;
  bool FShowApplyButtons = true;
  TEDFSamplesCombiSignal* FSamplesSignal = nullptr;
  // Programmatic changes of the list do not run its click handling.
  int32_t FListUpdating = 0;
};

}  // namespace quorvel

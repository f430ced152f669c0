// The dialog that sets the filters of the signal rows of one time window: the tree of the
// window's rows on the left, the filter chain editor on the right. Selecting a row loads its
// chain (when its sampled sources share one); Apply gives the edited chain to the selected row,
// Apply to... to further rows of the same sample frequency, Copy and Paste carry a chain
// between rows. Every source that gets a chain is marked for reload, inside the update bracket
// of the window's container, so the screen repaints once.
//
// Made for one use and shown modally once; a modal caller always gets the cancel result and
// learns from FiltersApplied whether anything was applied. GUI thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QGroupBox;
class QPushButton;
class QSplitter;
class QWidget;

namespace quorvel {

class TCustomEDFCalibrationLinksList;
class TEDFCalibrationToSignalsLink;
class TFrameSampledSignalFilter;
class TFrameTreeViewSelectSignals;
class TQVDefaultCalibrationValuesList;

class TFrmSetSignalFilters : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmSetSignalFilters(QWidget* Parent = nullptr);
  ~TFrmSetSignalFilters() override;

  // The window's rows go to the tree, which selects its first entry (loading its chain).
  void SetCalibrationLinks(TCustomEDFCalibrationLinksList* List);
  void SetDefaultCalibrations(const TQVDefaultCalibrationValuesList* List);
  TCustomEDFCalibrationLinksList* GetCalibrationLinks() const;
  // Some filter text was applied to some source.
  bool FiltersApplied() const { return FFiltersApplied; }

  // The chain of an entry: for a source its chain and sample frequency; for a row (-1) the
  // lowest sample frequency of its sampled sources and their chain, which fails when they
  // differ. Fails without a row, for a source index beyond the row and for an annotation
  // source.
  static bool GetEntryFilters(const TEDFCalibrationToSignalsLink* Row, int32_t SourceIndex, std::string& Text,
                              double& Fs);

  // ---- Handlers ----
  // The first selected entry's chain into the editor.
  void LoadSelected();
  void ApplyToEntry(TEDFCalibrationToSignalsLink* Row, int32_t SourceIndex);
  void ApplyToSelected();
  void ApplyToOthers();
  void BtnCopyClick();
  void BtnPasteClick();
  void BtnCloseClick();
  // The tree is open for choosing exactly while the editor is idle and unchanged; Copy and
  // Paste while it is idle.
  void UpdateTreeEnabled();

  // Shows a dialog modally and returns its result; exec() when empty (tests script it).
  std::function<int(QDialog& Dialog)> ShowModal;

  QWidget* PnlTop;
  QLabel* LblExplanation;
  QSplitter* Splitter1;
  QWidget* PnlLeft;
  QGroupBox* GBScreensignals;
  TFrameTreeViewSelectSignals* Tree;
  QPushButton* BtnCopy;
  QPushButton* BtnPaste;
  QWidget* PnlRight;
  QWidget* PnlFilters;
  TFrameSampledSignalFilter* Editor;
  QWidget* PnlBottom;
  QLabel* LblMessage;
  QPushButton* BtnClose;

 private:
  bool FFiltersApplied = false;
};

}  // namespace quorvel

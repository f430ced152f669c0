// The dialog that edits the filter chain of one sampled signal of a row: the filter chain
// editor filling the form (without its apply buttons) above OK and Cancel. OK first sets a
// pending edit of the editor's values; values that do not pass keep the dialog open.
// Made for one use; GUI thread only.
#pragma once

#include <QDialog>

#include <string>

class QPushButton;
class QWidget;

namespace quorvel {

class TEDFSamplesCombiSignal;
class TFrameSampledSignalFilter;

class TFrmEditSignalFilter : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmEditSignalFilter(QWidget* Parent = nullptr);
  ~TFrmEditSignalFilter() override;

  // The signal (not owned) whose sample frequency, dimension and chain the editor shows.
  void SetSignal(TEDFSamplesCombiSignal* Signal);
  // The chain as the editor holds it (filter texts joined by blanks).
  std::string GetFilterText() const;

  // The handlers (the controls' signals run them through the exception guard).
  void BtnOkClick();
  void BtnCancelClick();

  TFrameSampledSignalFilter* Frame;
  QWidget* PnlBottom;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;
};

}  // namespace quorvel

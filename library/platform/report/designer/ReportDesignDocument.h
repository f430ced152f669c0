// What the designer edits, without any window: the report (not owned), the page shown, the selection (objects
// of the page, or one band, or nothing), the grid, and every edit as an undoable step (the report pages before
// the edit are kept whole, so undo and redo restore exactly what was there). Copies travel as fragments of the
// template format, so that what is pasted passes the same checks as a template that is opened.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/designer/ReportDesignLayout.h"
#include "report/model/Report.h"

namespace quorvel {

// The resize handles of a selected object, clockwise from the top left corner.
enum class TDesignHandle {
  dhNone,
  dhTopLeft,
  dhTop,
  dhTopRight,
  dhRight,
  dhBottomRight,
  dhBottom,
  dhBottomLeft,
  dhLeft
};

class TReportDesignDocument {
 public:
  // Called after every change of the report, the page or the selection.
  std::function<void()> OnChange;

  void SetReport(TReport* Report);
  TReport* Report() const { return FReport; }
  // Forgets the steps and the selection and shows the first report page (after the report was replaced).
  void Reset();

  // The report page shown: an index of Report()->Pages() from 1 on; 0 when the report has no report page.
  int32_t PageIndex() const { return FPageIndex; }
  void SetPageIndex(int32_t Index);
  TReportPage* Page() const;
  const TReportDesignLayout& Layout() const { return FLayout; }

  // ---- Selection ----
  const std::vector<TReportObject*>& Selection() const { return FSelection; }
  TReportBand* SelectedBand() const { return FSelectedBand; }
  void SelectObject(TReportObject* Object, bool Add = false);
  void SelectBand(TReportBand* Band);
  void SelectNone();
  void SelectAll();
  bool IsSelected(const TReportObject* Object) const;
  // The band new objects go to: the selected band, else the band of the first selected object, else the
  // page's first master data band, else its first band.
  TReportBand* TargetBand() const;

  // ---- Grid (pixels) ----
  double GridSize() const { return FGridSize; }
  void SetGridSize(double Value) { FGridSize = Value > 0 ? Value : 1; }
  bool SnapToGrid() const { return FSnapToGrid; }
  void SetSnapToGrid(bool Value) { FSnapToGrid = Value; }
  double Snap(double Value) const { return FSnapToGrid ? quorvel::SnapToGrid(Value, FGridSize) : Value; }

  // ---- Steps ----
  // Runs Edit as one undoable step: the pages before it are kept; a step that changed nothing is dropped.
  void Change(const std::function<void()>& Edit);
  bool CanUndo() const { return !FUndo.empty(); }
  bool CanRedo() const { return !FRedo.empty(); }
  void Undo();
  void Redo();
  // The report was changed since it was opened or saved.
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }

  // ---- Edits (each one step) ----
  // Moves the selected objects (or resizes the selected band's height for a vertical move) by the amounts;
  // with the grid on, the new places snap to it.
  void MoveSelection(double DX, double DY);
  // Moves one edge or corner of Object by the amounts (snapped), keeping its size from going below 0.
  void ResizeObject(TReportObject& Object, TDesignHandle Handle, double DX, double DY);
  // A new object of Kind in the target band at (Left, Top) of the band, named after its kind; it is selected.
  // Nullptr when the page has no band.
  TReportObject* InsertObject(TReportObjectKind Kind, double Left = 0, double Top = 0);
  // A new band of Kind at the end of the page (after the selected band when there is one); it is selected.
  TReportBand* InsertBand(TReportBandKind Kind);
  // The selected objects, or else the selected band, go.
  void DeleteSelection();
  void BringToFront();
  void SendToBack();
  // A new empty report page after the last; it is shown.
  void NewPage();
  // The page shown goes, unless it is the only report page.
  bool DeletePage();
  // Sets the properties of the selected component through Set; one step.
  void SetProperty(const std::function<bool()>& Set, bool& Accepted);

  // ---- Clipboard ----
  // The selection (objects, or the selected band) as a fragment of the template format; empty when nothing
  // is selected.
  std::string CopyFragment() const;
  // Adds the objects of a fragment to the target band (bands to the page), moved by a grid step when their
  // places are taken and renamed when their names are; they become the selection. False with Error when the
  // text is no fragment.
  bool PasteFragment(const std::string& Text, std::string& Error);

  // ---- Texts ----
  // The next memo after the selected one (over all report pages, wrapping round) whose text holds What
  // (ignoring case); it is shown and selected. False when none.
  bool FindNext(const std::string& What);
  // Replaces every occurrence of What (ignoring case) in the memo texts by With; one step. The count.
  int32_t ReplaceAll(const std::string& What, const std::string& With);

  // A name for a new component: Base followed by the first number from 1 that no component of the report has.
  std::string UniqueName(const std::string& Base) const;

  // Rebuilds the layout and tells OnChange.
  void Changed();

 private:
  struct TStep {
    std::vector<std::unique_ptr<TReportPage>> Pages;
    int32_t PageIndex = 0;
    std::vector<std::string> Selection;
    std::string SelectedBand;
  };
  TStep Snapshot() const;
  void Restore(TStep& Step);
  void AddUniqueObject(TReportBand& Band, std::unique_ptr<TReportObject> Object, bool Shift);

  TReport* FReport = nullptr;
  int32_t FPageIndex = 0;
  TReportDesignLayout FLayout;
  std::vector<TReportObject*> FSelection;
  TReportBand* FSelectedBand = nullptr;
  double FGridSize = 4;
  bool FSnapToGrid = true;
  std::vector<TStep> FUndo;
  std::vector<TStep> FRedo;
  bool FModified = false;
};

// A deep copy of a page (objects' hook-set images are shared).
std::unique_ptr<TReportPage> CloneReportPage(const TReportPage& Page);

}  // namespace quorvel

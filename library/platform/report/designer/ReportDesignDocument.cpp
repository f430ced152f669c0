// The designer's edits, selection, steps and fragments.
#include "platform/report/designer/ReportDesignDocument.h"

#include <algorithm>
#include <cctype>

#include "foundation/TextHelpers.h"
#include "report/template/ReportTemplate.h"

namespace quorvel {

namespace {

// Fragments are templates whose one report page carries one of these names.
constexpr const char* ObjectsFragmentPage = "ObjectsFragment";
constexpr const char* BandsFragmentPage = "BandsFragment";

// UniqueName appends a number to this, giving names such as Memo1.
const char* ObjectBaseName(TReportObjectKind Kind) {
  switch (Kind) {
    case TReportObjectKind::okMemo: return "Memo";
    case TReportObjectKind::okPicture: return "Picture";
    case TReportObjectKind::okLine: return "Line";
    case TReportObjectKind::okChart: return "Chart";
  }
  return "Object";
}

// Sets a starting size for each kind, so that a new object can be seen and grabbed. A line gets
// only a width and keeps the height its class gives it.
std::unique_ptr<TReportObject> NewObject(TReportObjectKind Kind) {
  switch (Kind) {
    case TReportObjectKind::okMemo: {
      auto Memo = std::make_unique<TReportMemo>();
      Memo->Width = 100;
      Memo->Height = 18;
      return Memo;
    }
    case TReportObjectKind::okPicture: {
      auto Picture = std::make_unique<TReportPicture>();
      Picture->Width = 100;
      Picture->Height = 100;
      return Picture;
    }
    case TReportObjectKind::okLine: {
      auto Line = std::make_unique<TReportLine>();
      Line->Width = 100;
      return Line;
    }
    case TReportObjectKind::okChart: {
      auto Chart = std::make_unique<TReportChart>();
      Chart->Width = 200;
      Chart->Height = 100;
      return Chart;
    }
  }
  return nullptr;
}

// Position of What in Text at or after From, ignoring case; npos when none.
size_t FindIgnoringCase(const std::string& Text, const std::string& What, size_t From = 0) {
  // An empty search text would match at every position, so it counts as not found.
  if (What.empty()) return std::string::npos;
  // The position is found in the upper-cased copy but used on the original text, so the callers
  // rely on UpperCase keeping the byte positions.
  return UpperCase(Text).find(UpperCase(What), From);
}

}  // namespace

// Copies field by field, because the bands are held by unique_ptr and need new copies of their
// own. Snapshot uses this for the undo steps, so a field added to TReportPage must be added here
// too or Undo will lose it.
std::unique_ptr<TReportPage> CloneReportPage(const TReportPage& Page) {
  auto Copy = std::make_unique<TReportPage>();
  Copy->SetName(Page.Name());
  Copy->Width = Page.Width;
  Copy->Height = Page.Height;
  Copy->LeftMargin = Page.LeftMargin;
  Copy->TopMargin = Page.TopMargin;
  Copy->RightMargin = Page.RightMargin;
  Copy->BottomMargin = Page.BottomMargin;
  for (const auto& Band : Page.Bands) Copy->Bands.push_back(std::make_unique<TReportBand>(*Band));
  return Copy;
}

void TReportDesignDocument::SetReport(TReport* Report) {
  FReport = Report;
  Reset();
}

// The selection and the steps belong to the report shown before, so they go together. Page 0 is
// the data page and page 1 the first one to design; with no such page the index is 0, for which
// Page() gives null.
void TReportDesignDocument::Reset() {
  FUndo.clear();
  FRedo.clear();
  FSelection.clear();
  FSelectedBand = nullptr;
  FModified = false;
  FPageIndex = FReport != nullptr && FReport->Pages().size() > 1 ? 1 : 0;
  Changed();
}

// Refuses the data page and any index out of range. The selection is dropped because it refers to
// objects of the page being left; no undo step is made.
void TReportDesignDocument::SetPageIndex(int32_t Index) {
  if (FReport == nullptr || Index < 1 || Index >= static_cast<int32_t>(FReport->Pages().size())) return;
  if (Index == FPageIndex) return;
  FPageIndex = Index;
  FSelection.clear();
  FSelectedBand = nullptr;
  Changed();
}

TReportPage* TReportDesignDocument::Page() const {
  if (FReport == nullptr || FPageIndex < 1 || FPageIndex >= static_cast<int32_t>(FReport->Pages().size()))
    return nullptr;
  return FReport->Pages()[static_cast<size_t>(FPageIndex)].get();
}

// Every edit and every change of selection ends here. The layout is rebuilt before OnChange is
// called, so a listener that reads it finds the places of the current objects, not of deleted
// ones.
void TReportDesignDocument::Changed() {
  if (TReportPage* Shown = Page()) {
    FLayout.Build(*Shown);
  } else {
    FLayout = TReportDesignLayout();
  }
  if (OnChange) OnChange();
}

// ---- Selection ----

void TReportDesignDocument::SelectObject(TReportObject* Object, bool Add) {
  if (!Add) FSelection.clear();
  FSelectedBand = nullptr;
  // A null Object without Add just clears the selection, and an object already selected is not
  // entered twice.
  if (Object != nullptr && !IsSelected(Object)) FSelection.push_back(Object);
  Changed();
}

// Objects and a band are never selected together through these methods: each kind of selection
// clears the other, and the edits test the object list first.
void TReportDesignDocument::SelectBand(TReportBand* Band) {
  FSelection.clear();
  FSelectedBand = Band;
  Changed();
}

void TReportDesignDocument::SelectNone() {
  FSelection.clear();
  FSelectedBand = nullptr;
  Changed();
}

void TReportDesignDocument::SelectAll() {
  FSelection.clear();
  FSelectedBand = nullptr;
  if (TReportPage* Shown = Page()) {
    for (const auto& Band : Shown->Bands) {
      for (const auto& Object : Band->Objects) FSelection.push_back(Object.get());
    }
  }
  Changed();
}

bool TReportDesignDocument::IsSelected(const TReportObject* Object) const {
  return std::find(FSelection.begin(), FSelection.end(), Object) != FSelection.end();
}

// Chooses the band that takes inserted or pasted objects: the selected band, then the band of the
// first selected object, then the first master data band, then the first band of all. Null means
// the page is missing or has no bands.
TReportBand* TReportDesignDocument::TargetBand() const {
  if (FSelectedBand != nullptr) return FSelectedBand;
  if (!FSelection.empty()) {
    TReportBand* Band = nullptr;
    FLayout.PlaceOf(FSelection.front(), &Band);
    if (Band != nullptr) return Band;
  }
  TReportPage* Shown = Page();
  if (Shown == nullptr || Shown->Bands.empty()) return nullptr;
  for (const auto& Band : Shown->Bands) {
    if (Band->Kind == TReportBandKind::bkMasterData) return Band.get();
  }
  return Shown->Bands.front().get();
}

// ---- Steps ----

TReportDesignDocument::TStep TReportDesignDocument::Snapshot() const {
  TStep Step;
  Step.PageIndex = FPageIndex;
  for (const auto& Page : FReport->Pages()) Step.Pages.push_back(CloneReportPage(*Page));
  // Names are stored instead of pointers, because a restored step brings in cloned objects with
  // other addresses.
  for (const TReportObject* Object : FSelection) Step.Selection.push_back(Object->Name());
  if (FSelectedBand != nullptr) Step.SelectedBand = FSelectedBand->Name();
  return Step;
}

void TReportDesignDocument::Restore(TStep& Step) {
  // The data page keeps what the program put on it; only the report pages travel with the steps.
  std::swap(FReport->Pages(), Step.Pages);
  // After the first swap the live data page sits in Step.Pages[0] and its old clone in the report.
  // This second swap exchanges just these two, so the live page stays in place.
  if (!Step.Pages.empty() && !FReport->Pages().empty()) std::swap(FReport->Pages()[0], Step.Pages[0]);
  FPageIndex = std::min<int32_t>(Step.PageIndex, static_cast<int32_t>(FReport->Pages().size()) - 1);
  FSelection.clear();
  FSelectedBand = nullptr;
  // Looked up after the swap, so the pointers refer to the restored pages. A name that is not
  // found is left out.
  for (const std::string& Name : Step.Selection) {
    if (auto* Object = dynamic_cast<TReportObject*>(FReport->FindComponent(Name))) FSelection.push_back(Object);
  }
  if (!Step.SelectedBand.empty()) FSelectedBand = dynamic_cast<TReportBand*>(FReport->FindComponent(Step.SelectedBand));
}

// All edits of the report pass through here to become undoable. The state is captured before Edit
// runs, and a step is stored only if the saved template text differs afterwards. A property that
// the template text does not contain is therefore not noticed as a change.
void TReportDesignDocument::Change(const std::function<void()>& Edit) {
  if (FReport == nullptr) return;
  TStep Before = Snapshot();
  const std::string OldText = SaveReportTemplateToText(*FReport);
  Edit();
  // Edit may still have changed the selection, so the layout and the listeners are refreshed even
  // without a step.
  if (SaveReportTemplateToText(*FReport) == OldText) {
    Changed();
    return;
  }
  FUndo.push_back(std::move(Before));
  // The undone steps led on from a state that this edit has replaced.
  FRedo.clear();
  FModified = true;
  Changed();
}

void TReportDesignDocument::Undo() {
  if (FUndo.empty()) return;
  TStep Step = std::move(FUndo.back());
  FUndo.pop_back();
  // Must be taken before Restore, which swaps the current pages out of the report. Redo mirrors
  // this with the two stacks exchanged.
  TStep Now = Snapshot();
  Restore(Step);
  FRedo.push_back(std::move(Now));
  FModified = true;
  Changed();
}

void TReportDesignDocument::Redo() {
  if (FRedo.empty()) return;
  TStep Step = std::move(FRedo.back());
  FRedo.pop_back();
  TStep Now = Snapshot();
  Restore(Step);
  FUndo.push_back(std::move(Now));
  FModified = true;
  Changed();
}

// ---- Edits ----

void TReportDesignDocument::MoveSelection(double DX, double DY) {
  if (FSelection.empty() && FSelectedBand != nullptr) {
    // A band has no free position, so a vertical move changes its height and DX is ignored. Height
    // 40 with DY -50 stops at 0.
    Change([&] { FSelectedBand->Height = std::max(0.0, Snap(FSelectedBand->Height + DY)); });
    return;
  }
  Change([&] {
    for (TReportObject* Object : FSelection) {
      // Each object is snapped by itself. Left may become negative, while Top is held at the
      // band's upper edge.
      Object->Left = Snap(Object->Left + DX);
      Object->Top = std::max(0.0, Snap(Object->Top + DY));
    }
  });
}

void TReportDesignDocument::ResizeObject(TReportObject& Object, TDesignHandle Handle, double DX, double DY) {
  Change([&] {
    // The right and bottom edges are noted before anything changes, since the left and top handles
    // must keep them fixed.
    const double Right = Object.Left + Object.Width;
    const double Bottom = Object.Top + Object.Height;
    const bool Left =
        Handle == TDesignHandle::dhTopLeft || Handle == TDesignHandle::dhLeft || Handle == TDesignHandle::dhBottomLeft;
    const bool Top =
        Handle == TDesignHandle::dhTopLeft || Handle == TDesignHandle::dhTop || Handle == TDesignHandle::dhTopRight;
    const bool RightEdge = Handle == TDesignHandle::dhTopRight || Handle == TDesignHandle::dhRight ||
                           Handle == TDesignHandle::dhBottomRight;
    const bool BottomEdge = Handle == TDesignHandle::dhBottomLeft || Handle == TDesignHandle::dhBottom ||
                            Handle == TDesignHandle::dhBottomRight;
    // A corner handle sets two of the flags and so runs two of these branches. Without snapping,
    // Left 10 and Width 100 dragged by 20 give Left 30 and Width 80; dragged by 150, Left stops at
    // the right edge, 110, and Width is 0.
    if (Left) {
      Object.Left = std::min(Snap(Object.Left + DX), Right);
      Object.Width = Right - Object.Left;
    }
    if (Top) {
      Object.Top = std::min(std::max(0.0, Snap(Object.Top + DY)), Bottom);
      Object.Height = Bottom - Object.Top;
    }
    // The edge is snapped, not the width, so the right side lands on the grid even when Left does
    // not.
    if (RightEdge) Object.Width = std::max(0.0, Snap(Right + DX) - Object.Left);
    if (BottomEdge) Object.Height = std::max(0.0, Snap(Bottom + DY) - Object.Top);
  });
}

// Takes the lowest free number: with Memo1 and Memo3 present the answer is Memo2. The name is not
// reserved, so the component must join the report before the next name is asked for.
std::string TReportDesignDocument::UniqueName(const std::string& Base) const {
  for (int32_t Number = 1;; ++Number) {
    std::string Name = Base + std::to_string(Number);
    if (FReport == nullptr || FReport->FindComponent(Name) == nullptr) return Name;
  }
}

// Left and Top count from the band's corner and are raised to at least 0. Returns null when there
// is no band to take the object; otherwise the band owns it and the pointer is only lent.
TReportObject* TReportDesignDocument::InsertObject(TReportObjectKind Kind, double Left, double Top) {
  TReportBand* Band = TargetBand();
  if (Band == nullptr) return nullptr;
  TReportObject* Added = nullptr;
  Change([&] {
    auto Object = NewObject(Kind);
    Object->SetName(UniqueName(ObjectBaseName(Kind)));
    Object->Left = Snap(std::max(0.0, Left));
    Object->Top = Snap(std::max(0.0, Top));
    // A memo starts with its own name as text, so that it is not blank on the page.
    if (Kind == TReportObjectKind::okMemo) static_cast<TReportMemo&>(*Object).Text = Object->Name();
    Added = Object.get();
    Band->Objects.push_back(std::move(Object));
    FSelection = {Added};
    FSelectedBand = nullptr;
  });
  return Added;
}

TReportBand* TReportDesignDocument::InsertBand(TReportBandKind Kind) {
  TReportPage* Shown = Page();
  if (Shown == nullptr) return nullptr;
  TReportBand* Added = nullptr;
  Change([&] {
    auto Band = std::make_unique<TReportBand>();
    Band->Kind = Kind;
    Band->Height = 40;
    Band->SetName(UniqueName(ReportBandKindName(Kind)));
    if (Kind == TReportBandKind::bkMasterData) Band->RowCount = 1;
    Added = Band.get();
    // The new band goes right after the selected one, or to the end of the page when none is
    // selected. The position is found before the insertion, which invalidates the vector's
    // iterators.
    auto Position = Shown->Bands.end();
    for (auto It = Shown->Bands.begin(); It != Shown->Bands.end(); ++It) {
      if (It->get() == FSelectedBand) Position = It + 1;
    }
    Shown->Bands.insert(Position, std::move(Band));
    FSelection.clear();
    FSelectedBand = Added;
  });
  return Added;
}

// Selected objects go first; a band is removed, with everything on it, only when no object is
// selected. The selection is cleared last because the tests for removal read it.
void TReportDesignDocument::DeleteSelection() {
  TReportPage* Shown = Page();
  if (Shown == nullptr) return;
  Change([&] {
    for (const auto& Band : Shown->Bands) {
      std::erase_if(Band->Objects,
                    [&](const std::unique_ptr<TReportObject>& Object) { return IsSelected(Object.get()); });
    }
    if (FSelection.empty() && FSelectedBand != nullptr) {
      std::erase_if(Shown->Bands,
                    [&](const std::unique_ptr<TReportBand>& Band) { return Band.get() == FSelectedBand; });
    }
    FSelection.clear();
    FSelectedBand = nullptr;
  });
}

void TReportDesignDocument::BringToFront() {
  TReportPage* Shown = Page();
  if (Shown == nullptr) return;
  Change([&] {
    for (const auto& Band : Shown->Bands) {
      // Selected objects move to the end of their band's list, and both groups keep their order: A
      // B C D with A and C selected becomes B D A C. Objects never change bands.
      std::stable_partition(Band->Objects.begin(), Band->Objects.end(),
                            [&](const std::unique_ptr<TReportObject>& Object) { return !IsSelected(Object.get()); });
    }
  });
}

void TReportDesignDocument::SendToBack() {
  TReportPage* Shown = Page();
  if (Shown == nullptr) return;
  Change([&] {
    for (const auto& Band : Shown->Bands) {
      std::stable_partition(Band->Objects.begin(), Band->Objects.end(),
                            [&](const std::unique_ptr<TReportObject>& Object) { return IsSelected(Object.get()); });
    }
  });
}

void TReportDesignDocument::NewPage() {
  if (FReport == nullptr) return;
  Change([&] {
    // The data page must come first, so an empty report gets it before the new page, which then
    // has index 1.
    if (FReport->Pages().empty()) FReport->AddPage().SetName("Data");
    FReport->AddPage().SetName(UniqueName("Page"));
    FPageIndex = static_cast<int32_t>(FReport->Pages().size()) - 1;
    FSelection.clear();
    FSelectedBand = nullptr;
  });
}

bool TReportDesignDocument::DeletePage() {
  // The data page and one report page must remain, so a report of two pages refuses.
  if (FReport == nullptr || FReport->Pages().size() <= 2 || Page() == nullptr) return false;
  Change([&] {
    FReport->Pages().erase(FReport->Pages().begin() + FPageIndex);
    // Removing the last of three pages leaves index 2 past the end, and the limit brings it back
    // to 1; elsewhere the next page moves into the index.
    FPageIndex = std::min<int32_t>(FPageIndex, static_cast<int32_t>(FReport->Pages().size()) - 1);
    FSelection.clear();
    FSelectedBand = nullptr;
  });
  return true;
}

void TReportDesignDocument::SetProperty(const std::function<bool()>& Set, bool& Accepted) {
  // Stays false when there is no report, since Change then returns without calling Set. A refused
  // value that alters nothing leaves no undo step either.
  Accepted = false;
  Change([&] { Accepted = Set(); });
}

// ---- Clipboard ----

std::string TReportDesignDocument::CopyFragment() const {
  // An empty string means that nothing was selected to copy.
  if (FReport == nullptr || (FSelection.empty() && FSelectedBand == nullptr)) return {};
  TReport Fragment;
  TReportPage& FragmentPage = *Fragment.Pages().back();
  if (!FSelection.empty()) {
    FragmentPage.SetName(ObjectsFragmentPage);
    auto Band = std::make_unique<TReportBand>();
    Band->SetName("Objects");
    // Clones from all bands go into this single band. They keep their positions, which
    // PasteFragment compares with those in the band it pastes into.
    for (const TReportObject* Object : FSelection) Band->Objects.push_back(Object->Clone());
    FragmentPage.Bands.push_back(std::move(Band));
  } else {
    FragmentPage.SetName(BandsFragmentPage);
    FragmentPage.Bands.push_back(std::make_unique<TReportBand>(*FSelectedBand));
  }
  return SaveReportTemplateToText(Fragment);
}

void TReportDesignDocument::AddUniqueObject(TReportBand& Band, std::unique_ptr<TReportObject> Object, bool Shift) {
  if (FReport->FindComponent(Object->Name()) != nullptr || Object->Name().empty()) {
    std::string Base = Object->Name();
    while (!Base.empty() && std::isdigit(static_cast<unsigned char>(Base.back())) != 0) Base.pop_back();
    // The trailing digits are dropped before a new number is added, so a second Memo12 becomes
    // Memo1 if that is free, not Memo121. A name of digits alone falls back to the name of its
    // kind.
    Object->SetName(UniqueName(Base.empty() ? ObjectBaseName(Object->Kind()) : Base));
  }
  if (Shift) {
    Object->Left += FGridSize * 2;
    Object->Top += FGridSize * 2;
  }
  FSelection.push_back(Object.get());
  Band.Objects.push_back(std::move(Object));
}

bool TReportDesignDocument::PasteFragment(const std::string& Text, std::string& Error) {
  TReport Fragment;
  if (!LoadReportTemplate(Fragment, Text, Error)) return false;
  if (Fragment.Pages().size() != 2 || Fragment.Pages()[1]->Bands.empty() ||
      (Fragment.Pages()[1]->Name() != ObjectsFragmentPage && Fragment.Pages()[1]->Name() != BandsFragmentPage)) {
    Error = "The clipboard holds no part of a report";
    return false;
  }
  TReportPage& From = *Fragment.Pages()[1];
  TReportPage* Shown = Page();
  if (Shown == nullptr) {
    Error = "The report has no page to paste into";
    return false;
  }
  // Each pasted picture is one more to decode: the template must still read back.
  if (ReportEmbeddedPicturesBytes(*FReport) + ReportEmbeddedPicturesBytes(Fragment) > MaxReportImagesTotalBytes) {
    Error = "The pictures of the template would need more than " +
            std::to_string(MaxReportImagesTotalBytes / (int64_t{1024} * 1024)) + " MB once decoded";
    return false;
  }
  if (From.Name() == ObjectsFragmentPage) {
    // Found before the edit starts, because the edit clears the selection on which TargetBand
    // depends.
    TReportBand* Band = TargetBand();
    if (Band == nullptr) {
      Error = "The page has no band to paste into";
      return false;
    }
    Change([&] {
      FSelection.clear();
      FSelectedBand = nullptr;
      for (auto& Object : From.Bands.front()->Objects) {
        bool Taken = false;
        for (const auto& Other : Band->Objects) {
          // An object that would lie exactly on another is shifted by two grid steps: with a grid
          // of 4, one at (10, 10) lands at (18, 18).
          Taken = Taken || (Other->Left == Object->Left && Other->Top == Object->Top);
        }
        AddUniqueObject(*Band, std::move(Object), Taken);
      }
    });
    return true;
  }
  Change([&] {
    FSelection.clear();
    FSelectedBand = nullptr;
    for (auto& Band : From.Bands) {
      if (FReport->FindComponent(Band->Name()) != nullptr) Band->SetName(UniqueName(ReportBandKindName(Band->Kind)));
      // The band joins the report without its objects, which are then added one by one. If they
      // came along, FindComponent would find each object itself and rename it needlessly.
      auto Objects = std::move(Band->Objects);
      Band->Objects.clear();
      TReportBand& Added = *Band;
      Shown->Bands.push_back(std::move(Band));
      for (auto& Object : Objects) AddUniqueObject(Added, std::move(Object), false);
      // AddUniqueObject selects what it adds; that is undone here, so that the last pasted band
      // alone ends up selected.
      FSelection.clear();
      FSelectedBand = &Added;
    }
  });
  return true;
}

// ---- Texts ----

bool TReportDesignDocument::FindNext(const std::string& What) {
  if (FReport == nullptr || What.empty()) return false;
  // Every memo of the report pages in order, with its page.
  std::vector<std::pair<int32_t, TReportMemo*>> Memos;
  for (size_t PageIndex = 1; PageIndex < FReport->Pages().size(); ++PageIndex) {
    for (const auto& Band : FReport->Pages()[PageIndex]->Bands) {
      for (const auto& Object : Band->Objects) {
        if (Object->Kind() == TReportObjectKind::okMemo)
          Memos.emplace_back(static_cast<int32_t>(PageIndex), static_cast<TReportMemo*>(Object.get()));
      }
    }
  }
  size_t Start = 0;
  for (size_t I = 0; I < Memos.size(); ++I) {
    // The search starts after the selected memo, so repeated calls move on through the report.
    if (FSelection.size() == 1 && FSelection.front() == Memos[I].second) Start = I + 1;
  }
  for (size_t Step = 0; Step < Memos.size(); ++Step) {
    // The index wraps round, so the selected memo is tried last. With three memos and the second
    // selected, the order is 2, 0, 1.
    const auto& [PageIndex, Memo] = Memos[(Start + Step) % Memos.size()];
    if (FindIgnoringCase(Memo->Text, What) == std::string::npos) continue;
    // The match may be on another page, which is then shown. This changes only the page and the
    // selection, so there is no undo step.
    FPageIndex = PageIndex;
    FSelection = {Memo};
    FSelectedBand = nullptr;
    Changed();
    return true;
  }
  return false;
}

int32_t TReportDesignDocument::ReplaceAll(const std::string& What, const std::string& With) {
  if (FReport == nullptr || What.empty()) return 0;
  int32_t Count = 0;
  // All replacements run inside one edit, so a single Undo takes them back together.
  Change([&] {
    for (size_t PageIndex = 1; PageIndex < FReport->Pages().size(); ++PageIndex) {
      for (const auto& Band : FReport->Pages()[PageIndex]->Bands) {
        for (const auto& Object : Band->Objects) {
          if (Object->Kind() != TReportObjectKind::okMemo) continue;
          std::string& Text = static_cast<TReportMemo&>(*Object).Text;
          // The search goes on behind the inserted text, so With may contain What. Replacing a by
          // aa in aXa finds positions 0 and 3, gives aaXaa and counts 2.
          for (size_t Found = FindIgnoringCase(Text, What); Found != std::string::npos;
               Found = FindIgnoringCase(Text, What, Found + With.size())) {
            Text.replace(Found, What.size(), With);
            ++Count;
          }
        }
      }
    }
  });
  return Count;
}

}  // namespace quorvel

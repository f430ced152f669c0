// The sleep report's own steps over the reporter.
#include "viewer/reports/gui/generator/QuorvelAnalysisReport.h"

#include <algorithm>
#include <cmath>

#include "foundation/Exceptions.h"
#include "foundation/log/ApplicationLog.h"
#include "platform/report/ReportQtMeasurer.h"
#include "report/engine/ReportEngine.h"
#include "report/engine/ReportMeasurer.h"

namespace quorvel {

namespace {

// A memo at Left, Top holding Text, sized to it (its longest line and its lines, with the text gaps).
std::unique_ptr<TReportMemo> SizedMemo(const std::string& Name, double Left, double Top, const std::string& Text,
                                       bool Underlines) {
  auto Memo = std::make_unique<TReportMemo>();
  Memo->SetName(Name);
  Memo->Left = Left;
  Memo->Top = Top;
  Memo->Text = Text;
  Memo->Underlines = Underlines;
  Memo->WordWrap = false;
  TQtReportMeasurer Measurer;
  std::vector<double> Widths;
  // Measured once, with the font the memo has at this point; changing the font or text later does
  // not update the size set below.
  const std::vector<std::string> Lines = WrapReportText(Measurer, Memo->Font, Text, 0, false, &Widths);
  double Widest = 0;
  for (const double Width : Widths) Widest = std::max(Widest, Width);
  Memo->Width = std::ceil(Widest + 2 * ReportMemoGapX);
  // Every line counts with the height of "Xy", which has both a capital and a descender. Four
  // lines of 15.2 make 60.8 plus the gap above and below, rounded up so that the text is not cut.
  Memo->Height =
      std::ceil(static_cast<double>(Lines.size()) * Measurer.TextExtent(Memo->Font, "Xy").Height + 2 * ReportMemoGapY);
  return Memo;
}

std::unique_ptr<TReportBand> NewBand(const std::string& Name, TReportBandKind Kind, double Height) {
  auto Band = std::make_unique<TReportBand>();
  Band->SetName(Name);
  Band->Kind = Kind;
  Band->Height = Height;
  if (Kind == TReportBandKind::bkMasterData) Band->RowCount = 1;
  return Band;
}

}  // namespace

TRemovedPageFooters::TRemovedPageFooters(TReport& Report) {
  auto& Pages = Report.Pages();
  // Starting at 1 skips the data page and also copes with a report without pages.
  for (size_t P = 1; P < Pages.size(); ++P) {
    auto& Bands = Pages[P]->Bands;
    // Walking backwards means an erase shifts only bands already visited, and each stored index is
    // the band's place at its removal. Footers at 1 and 3 are taken as 3, then 1, and return as 1,
    // then 3.
    for (size_t I = Bands.size(); I-- > 0;) {
      if (Bands[I]->Kind != TReportBandKind::bkPageFooter) continue;
      // The page is kept as a plain pointer, so the report's pages must outlive this object. The
      // band is moved out before its emptied slot is erased, which keeps the band itself alive.
      FRemoved.push_back({Pages[P].get(), I, std::move(Bands[I])});
      Bands.erase(Bands.begin() + static_cast<std::ptrdiff_t>(I));
    }
  }
}

TRemovedPageFooters::~TRemovedPageFooters() {
  // Back in the reverse order of removal, so every band returns to its own index.
  for (auto It = FRemoved.rbegin(); It != FRemoved.rend(); ++It) {
    auto& Bands = It->Page->Bands;
    // The index is clamped to the list's present size, so a footer goes to the end if the page has
    // lost bands meanwhile.
    Bands.insert(Bands.begin() + static_cast<std::ptrdiff_t>(std::min(It->Index, Bands.size())), std::move(It->Band));
  }
}

bool TQuorvelAnalysisReport::DoExport() {
  try {
    return TEDFplusAnalysisReporter_FastReport::DoExport();
  } catch (const Exception& E) {
    ApplicationLog().LogExceptionIn(E, this, "DoExport", lcException);
    return false;
  }
}

bool TQuorvelAnalysisReport::DoPreview() {
  try {
    return TEDFplusAnalysisReporter_FastReport::DoPreview();
  } catch (const Exception& E) {
    ApplicationLog().LogExceptionIn(E, this, "DoPreview", lcException);
    return false;
  }
}

bool TQuorvelAnalysisReport::DoPrint() {
  try {
    return TEDFplusAnalysisReporter_FastReport::DoPrint();
  } catch (const Exception& E) {
    ApplicationLog().LogExceptionIn(E, this, "DoPrint", lcException);
    return false;
  }
}

bool TQuorvelAnalysisReport::DoPrepareReport(bool ClearLastReport) {
  try {
    // The footers return when this local goes out of scope, on success after the base has finished
    // and on failure before the handler below runs, so the template is whole again either way.
    const TRemovedPageFooters Footers(Report());
    return TEDFplusAnalysisReporter_FastReport::DoPrepareReport(ClearLastReport);
  } catch (const std::exception& E) {
    ApplicationLog().LogExceptionIn(E, this, "DoPrepareReport", lcException);
    // A bare throw passes on the original exception with its own type, which throwing E would cut
    // down to std::exception.
    throw;
  }
}

void TQuorvelAnalysisReport::DoBeforePrint(TReportObject& Object) {
  if (Object.Kind() != TReportObjectKind::okPicture || !OnFillPicture) return;
  auto& View = static_cast<TReportPicture&>(Object);
  // The width is read before the fill because the handler receives the view itself and may change
  // it.
  const double W = std::trunc(View.Width);
  OnFillPicture(View);
  // A picture no wider than the view is left as filled. For a view 200.7 wide and an image of 800
  // by 400, W is 200 and the height becomes 200 / 800 * 400 = 100. The test for a positive image
  // width also guards the division.
  if (View.AutoSize && View.Stretch && View.Image != nullptr && View.Image->Width() > 0 && W < View.Image->Width()) {
    View.AutoSize = false;
    View.Height = W / View.Image->Width() * View.Image->Height();
  }
}

bool TQuorvelAnalysisReport::DoNewReport() {
  if (!TEDFplusAnalysisReporter_FastReport::DoNewReport()) return false;
  TReport& R = Report();
  // The layout goes on the first report page, index 1. Without one, the base's report is accepted
  // as it is and the print hook below is not set.
  if (R.Pages().size() < 2) return true;
  TReportPage& Page = *R.Pages()[1];

  auto Header = NewBand("InstituteAndPatientInformation", TReportBandKind::bkPageHeader, 120);
  auto Logo = std::make_unique<TReportPicture>();
  Logo->Width = 100;
  Logo->Height = 100;
  Logo->Resource = "BMP_YourLogo";
  Header->Objects.push_back(std::move(Logo));
  Header->Objects.push_back(
      SizedMemo("InstitutionInformation", 110, 0, "InstituteName\nAdress\nCity\nTelephone", false));
  Header->Objects.push_back(SizedMemo("PatientInformation", 200, 0, "PatientId\nName\nGender\nBirthDate", false));
  auto Rule = std::make_unique<TReportLine>();
  // The logo ends at 100 and the band at 120, so the rule runs between them, clear of the logo.
  Rule->Top = 110;
  Rule->BandWidth = true;
  Rule->DoubleLine = true;
  Header->Objects.push_back(std::move(Rule));
  // The move leaves Header empty, so all its objects must be added before this. Bands are appended
  // in the order the layout lists them.
  Page.Bands.push_back(std::move(Header));

  for (const char* Name : {"Band_RecordingInformation", "Band_HypnogramAnalysisResults", "Band_ApneaAnalysisResults",
                           "Band_LMAnalysisResults"})
    Page.Bands.push_back(NewBand(Name, TReportBandKind::bkMasterData, 100));
  auto Group = NewBand("GroupAnalysisParameterDescriptions", TReportBandKind::bkGroupHeader, 50);
  Group->Objects.push_back(SizedMemo("MemoAnalysisParameterDescription", 0, 5, "Analysis Parameter Description", true));
  Page.Bands.push_back(std::move(Group));
  Page.Bands.push_back(NewBand("Band_ParameterDescriptions", TReportBandKind::bkMasterData, 100));

  // The hook captures this object, so the report must not print through it after this object is
  // gone. The call is virtual and reaches an override in a derived class.
  R.SetOnBeforePrint([this](TReportObject& Object) { DoBeforePrint(Object); });
  return true;
}

}  // namespace quorvel

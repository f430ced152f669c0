// The band engine. A band is laid out first (hooks run, texts expanded and wrapped, stretched heights found)
// into primitives relative to the band, then placed on the page, so a band that moves to a new page is laid
// out once. A band is laid out only as far down as a page can show it: a band taller than that is cut anyway, and
// what lies past its cut is dropped when it is placed, so a memo of a million lines costs the lines a page holds.
#include "report/engine/ReportEngine.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "foundation/TextHelpers.h"
#include "report/expression/ReportExpression.h"

namespace quorvel {

namespace {

QUORVEL_DECLARE_EXCEPTION(EReportPrepareError, Exception);
QUORVEL_DECLARE_EXCEPTION(EReportPrepareCancelled, Exception);

// Expressions of the report: its variables (text values are expressions), the fields of its data sets at
// their current rows, its functions.
class TEngineContext final : public IReportExpressionContext {
 public:
  explicit TEngineContext(TReport& Report) : FReport(Report) {}

  bool GetVariable(const std::string& Name, TVariant& Value) override {
    const TReportVariable* Variable = FReport.Variables().Find(Name);
    if (Variable == nullptr || Name.starts_with(" ")) {
      if (!FReport.OnGetValue()) return false;
      Value = TVariant{};
      FReport.OnGetValue()(Name, Value);
      return true;
    }
    if (const auto* Text = std::get_if<std::string>(&Variable->Value)) {
      ++FDepth;
      struct TLeave {
        int32_t& Depth;
        ~TLeave() { --Depth; }
      } Leave{FDepth};
      Value = EvaluateReportExpression(*Text, *this, FDepth);
      return true;
    }
    Value = Variable->Value;
    return true;
  }

  bool GetField(const std::string& DataSetName, const std::string& Field, TVariant& Value) override {
    TReportDataSet* DataSet = FReport.FindDataSet(DataSetName);
    if (DataSet == nullptr || !DataSet->GetFieldValue(Field, Value)) return false;
    if (VarIsNull(Value) && FReport.ConvertNulls()) {
      Value = std::string();
      if (auto* Table = dynamic_cast<TReportTableDataSet*>(DataSet)) {
        for (const auto& Def : Table->FieldDefs()) {
          if (SameText(Def.Name, Field) && Def.DataType != TReportFieldType::ftString) Value = int64_t{0};
        }
      }
    }
    return true;
  }

  bool CallFunction(const std::string& Name, const std::vector<TVariant>& Params, TVariant& Result) override {
    const TReportFunction* Function = FReport.FindFunction(Name);
    if (Function == nullptr || !Function->Dispatch) return false;
    Result = Function->Dispatch(Function->Name, Params);
    return true;
  }

 private:
  TReport& FReport;
  int32_t FDepth = 0;
};

// A band laid out: its height and its primitives relative to the band's top left corner.
struct TBandLayout {
  double Height = 0;
  std::vector<TPreparedItem> Items;
};

class TBandEngine {
 public:
  TBandEngine(TReport& Report, IReportMeasurer& Measurer, TPreparedReport& Prepared, int64_t MaxItems,
              const TReportProgressFunction& OnProgress)
      : FReport(Report),
        FMeasurer(Measurer),
        FPrepared(Prepared),
        FContext(Report),
        FMaxItems(MaxItems),
        FOnProgress(OnProgress) {}

  void Run() {
    FTotalSteps = CountSteps();
    for (size_t Index = 1; Index < FReport.Pages().size(); ++Index) {
      RunPage(*FReport.Pages()[Index]);
      ++FDoneSteps;
      Work(ReportProgressEvery);
    }
  }

 private:
  // Every row of every master data band, and one step a page.
  int64_t CountSteps() const {
    int64_t Steps = 0;
    for (size_t Index = 1; Index < FReport.Pages().size(); ++Index) {
      ++Steps;
      for (const auto& Band : FReport.Pages()[Index]->Bands) {
        if (Band->Kind != TReportBandKind::bkMasterData) continue;
        const TReportDataSet* DataSet = Band->DataSet.empty() ? nullptr : FReport.FindDataSet(Band->DataSet);
        Steps += std::max(0, DataSet != nullptr ? DataSet->RecordCount() : Band->RowCount);
      }
    }
    return Steps;
  }

  // Counts Units of work; tells the progress function once enough has been done since it was last told.
  void Work(int64_t Units) {
    FWorkSinceProgress += Units;
    if (FWorkSinceProgress < ReportProgressEvery || !FOnProgress) return;
    FWorkSinceProgress = 0;
    if (!FOnProgress(std::min(FDoneSteps, FTotalSteps), FTotalSteps))
      throw EReportPrepareCancelled(ReportPreparationCancelled);
  }

  bool IsVisible(const std::string& Expression, const std::string& Owner) {
    if (Trim(Expression).empty()) return true;
    try {
      return ReportValueIsTrue(EvaluateReportExpression(Expression, FContext));
    } catch (const EReportExpressionError& E) {
      throw EReportPrepareError(Owner + ": " + E.Message());
    }
  }

  std::string Expand(const std::string& Text, const std::string& Owner) {
    try {
      return ExpandReportText(Text, FContext);
    } catch (const EReportExpressionError& E) {
      throw EReportPrepareError(Owner + ": " + E.Message());
    }
  }

  TReportBand* FindBand(const TReportPage& Page, TReportBandKind Kind) {
    for (const auto& Band : Page.Bands) {
      if (Band->Kind == Kind) return Band.get();
    }
    return nullptr;
  }

  void RunPage(TReportPage& Page) {
    FPage = &Page;
    FPageHeader = FindBand(Page, TReportBandKind::bkPageHeader);
    FPageFooter = FindBand(Page, TReportBandKind::bkPageFooter);
    NewPage();
    if (TReportBand* Title = FindBand(Page, TReportBandKind::bkReportTitle)) PrintBand(*Title);
    RunDataBands(Page);
    if (TReportBand* Summary = FindBand(Page, TReportBandKind::bkReportSummary)) PrintBand(*Summary);
    EndPage();
  }

  // Headers and group headers belong to the master data band after them, footers to the one before them.
  void RunDataBands(TReportPage& Page) {
    std::vector<TReportBand*> Headers;
    std::vector<TReportBand*> GroupHeaders;
    const auto& Bands = Page.Bands;
    for (size_t I = 0; I < Bands.size(); ++I) {
      TReportBand& Band = *Bands[I];
      switch (Band.Kind) {
        case TReportBandKind::bkHeader: Headers.push_back(&Band); break;
        case TReportBandKind::bkGroupHeader: GroupHeaders.push_back(&Band); break;
        case TReportBandKind::bkFooter: PrintBand(Band); break;
        case TReportBandKind::bkMasterData: {
          std::vector<TReportBand*> Footers;
          while (I + 1 < Bands.size() && Bands[I + 1]->Kind == TReportBandKind::bkFooter)
            Footers.push_back(Bands[++I].get());
          RunMasterData(Band, Headers, GroupHeaders, Footers);
          Headers.clear();
          GroupHeaders.clear();
          break;
        }
        default: break;
      }
    }
    // Headers without a master data band print on their own.
    for (TReportBand* Band : Headers) PrintBand(*Band);
    for (TReportBand* Band : GroupHeaders) PrintBand(*Band);
  }

  void RunMasterData(TReportBand& Band, const std::vector<TReportBand*>& Headers,
                     const std::vector<TReportBand*>& GroupHeaders, const std::vector<TReportBand*>& Footers) {
    TReportDataSet* DataSet = nullptr;
    int32_t Rows = Band.RowCount;
    if (!Band.DataSet.empty()) {
      DataSet = FReport.FindDataSet(Band.DataSet);
      if (DataSet == nullptr) {
        throw EReportPrepareError("The band \"" + Band.Name() + "\" names the unknown data set \"" + Band.DataSet +
                                  "\"");
      }
      Rows = DataSet->RecordCount();
    }
    if (Rows <= 0) return;
    for (TReportBand* Header : Headers) PrintBand(*Header);
    std::vector<std::string> GroupValues(GroupHeaders.size());
    if (DataSet != nullptr) DataSet->First();
    for (int32_t Row = 0; Row < Rows; ++Row) {
      bool Changed = Row == 0;
      for (size_t G = 0; G < GroupHeaders.size(); ++G) {
        TReportBand& Group = *GroupHeaders[G];
        std::string Value;
        if (!Trim(Group.Condition).empty()) {
          try {
            Value = ReportValueToText(EvaluateReportExpression(Group.Condition, FContext));
          } catch (const EReportExpressionError& E) {
            throw EReportPrepareError(Group.Name() + ": " + E.Message());
          }
        }
        // A changed outer group starts every inner group again.
        Changed = Changed || Value != GroupValues[G];
        GroupValues[G] = Value;
        if (Changed) PrintBand(Group);
      }
      PrintBand(Band);
      ++FDoneSteps;
      if (DataSet != nullptr) DataSet->Next();
    }
    for (TReportBand* Footer : Footers) PrintBand(*Footer);
  }

  double PageDataWidth() const { return FPage->Width - FPage->LeftMargin - FPage->RightMargin; }
  double PageDataTop() const { return FPage->TopMargin; }
  double FooterTop() const {
    return FPage->Height - FPage->BottomMargin - (FPageFooter != nullptr ? FPageFooter->Height : 0);
  }

  void NewPage() {
    if (FPrepared.PageCount() >= MaxPreparedPages) {
      throw EReportPrepareError("The report has more than " + std::to_string(MaxPreparedPages) + " pages");
    }
    FPrepared.Pages().emplace_back();
    FPrepared.Pages().back().Width = FPage->Width;
    FPrepared.Pages().back().Height = FPage->Height;
    FCurrentY = PageDataTop();
    if (FPageHeader != nullptr && IsVisible(FPageHeader->Visible, FPageHeader->Name())) {
      TBandLayout Layout = LayoutBand(*FPageHeader, FooterTop() - FCurrentY);
      Place(Layout, std::min(Layout.Height, FooterTop() - FCurrentY));
    }
    FPageTop = FCurrentY;
  }

  void EndPage() {
    if (FPageFooter == nullptr || !IsVisible(FPageFooter->Visible, FPageFooter->Name())) return;
    TBandLayout Layout = LayoutBand(*FPageFooter, FPage->Height - FPage->BottomMargin - FooterTop());
    FCurrentY = FooterTop();
    Place(Layout, FPage->Height - FPage->BottomMargin - FCurrentY);
  }

  void PrintBand(TReportBand& Band) {
    Work(1);
    if (!IsVisible(Band.Visible, Band.Name())) return;
    TBandLayout Layout = LayoutBand(Band, std::max(0.0, FooterTop() - PageDataTop()));
    if (FCurrentY + Layout.Height > FooterTop() && FCurrentY > FPageTop) {
      EndPage();
      NewPage();
    }
    // Taller than an empty page: cut at the page bottom, once.
    Place(Layout, std::min(Layout.Height, std::max(0.0, FooterTop() - FCurrentY)));
  }

  // Moves the band's primitives to the page at the current position. A band cut at Limit loses the text lines
  // that do not fit and the parts of other primitives below it.
  void Place(const TBandLayout& Layout, double Limit) {
    auto& Page = FPrepared.Pages().back();
    const double X = FPage->LeftMargin;
    const double Y = FCurrentY;
    const bool Cut = Limit < Layout.Height;
    for (TPreparedItem Item : Layout.Items) {
      if (Cut) {
        if (Item.Kind == TPreparedKind::pkText) {
          if (Item.Rect.Bottom() > Limit + 0.01) continue;
        } else if (Item.Rect.Top > Limit) {
          continue;
        } else if (Item.Kind != TPreparedKind::pkPolyline && Item.Rect.Bottom() > Limit) {
          // Rectangles and vertical lines end at the cut (a sloped line would change its angle: it is dropped).
          if (Item.Kind == TPreparedKind::pkLine && Item.Rect.Width != 0) continue;
          Item.Rect.Height = Limit - Item.Rect.Top;
        }
      }
      Item.Rect.Left += X;
      Item.Rect.Top += Y;
      Item.Baseline += Y;
      for (auto& Point : Item.Points) {
        Point.X += X;
        Point.Y += Y;
      }
      if (++FItemCount > FMaxItems) ThrowTooManyItems();
      Page.Items.push_back(std::move(Item));
    }
    FCurrentY += Limit;
  }

  // Room: the most of the band that can be placed (the limit Place is given is never more). Primitives that would
  // be dropped at a cut there are not made; whenever one is left out, the band is taller than Room (and so cut),
  // which is all that is known of its height then.
  TBandLayout LayoutBand(TReportBand& Band, double Room) {
    TBandLayout Layout;
    Layout.Height = std::max(0.0, Band.Height);
    for (const auto& ObjectPointer : Band.Objects) {
      TReportObject& Object = *ObjectPointer;
      if (FReport.OnBeforePrint()) FReport.OnBeforePrint()(Object);
      if (!IsVisible(Object.Visible, Object.Name())) continue;
      double Bottom = Object.Top + Object.Height;
      switch (Object.Kind()) {
        case TReportObjectKind::okMemo: Bottom = LayoutMemo(static_cast<TReportMemo&>(Object), Layout, Room); break;
        case TReportObjectKind::okPicture: Bottom = LayoutPicture(static_cast<TReportPicture&>(Object), Layout); break;
        case TReportObjectKind::okLine: LayoutLine(static_cast<TReportLine&>(Object), Layout); break;
        case TReportObjectKind::okChart: LayoutChart(static_cast<TReportChart&>(Object), Layout); break;
      }
      Layout.Height = std::max(Layout.Height, Bottom);
    }
    return Layout;
  }

  // Gives the memo's bottom. The lines are laid out as they are wrapped, while they print: down to the memo's
  // bottom when its height is fixed (the first line always prints), and no further than Room. The wrapping
  // stops at the first line that does not print, unless the memo is autosized: its width is that of its widest
  // line, printed or not, so every line is measured (and none kept). A stretched memo stopped so is given the
  // height of the lines found, which is past Room.
  double LayoutMemo(TReportMemo& Memo, TBandLayout& Layout, double Room) {
    const std::string Text = Expand(Memo.Text, Memo.Name());
    Work(static_cast<int64_t>(Text.size() / 1024));
    const double InnerWidth = std::max(0.0, Memo.Width - 2 * ReportMemoGapX);
    const bool Wrap = Memo.WordWrap && !Memo.AutoSize;
    const bool Stretch = Memo.Stretch || Memo.AutoSize;
    const TFontMetrics& Metrics = MetricsOf(Memo.Font);
    const double LineHeight = Metrics.LineHeight;
    const double Ascent = Metrics.Ascent;
    const double Reach = Stretch ? Room : std::min(Room, Memo.Top + Memo.Height);
    // The printed lines that make a primitive (blank lines without rules make none).
    struct TLine {
      size_t Index = 0;
      std::string_view Text;
      double Width = 0;
    };
    std::vector<TLine> Printed;
    size_t Lines = 0;
    double Widest = 0;
    bool Prints = true;
    size_t Charged = 0;  // bytes of Text counted as work
    int64_t Items = 0;   // primitives the printed lines make
    WrapReportTextLines(FMeasurer, Memo.Font, Text, InnerWidth, Wrap, true, [&](std::string_view Line, double Width) {
      const auto End = static_cast<size_t>(Line.data() - Text.data()) + Line.size();
      if (End >= Charged + 1024) {
        const size_t Kilobytes = (End - Charged) / 1024;
        Charged += Kilobytes * 1024;
        Work(static_cast<int64_t>(Kilobytes));
      }
      Widest = std::max(Widest, Width);
      const double Top = Memo.Top + ReportMemoGapY + static_cast<double>(Lines) * LineHeight;
      Prints = Prints && (Lines == 0 || Top + LineHeight <= Reach + 0.01);
      ++Lines;
      if (!Prints) return Memo.AutoSize;
      if (Line.empty() && !Memo.Underlines) return true;
      Printed.push_back({Lines - 1, Line, Width});
      Items += (Memo.Underlines ? 1 : 0) + (Line.empty() ? 0 : 1);
      CheckItemRoom(Layout, Items);
      return true;
    });
    TReportRect Box{Memo.Left, Memo.Top, Memo.AutoSize ? Widest + 2 * ReportMemoGapX : Memo.Width, Memo.Height};
    const double TextHeight = static_cast<double>(Lines) * LineHeight + 2 * ReportMemoGapY;
    if (Stretch) Box.Height = std::max(Box.Height, TextHeight);
    for (const TLine& Line : Printed) {
      const double Top = Box.Top + ReportMemoGapY + static_cast<double>(Line.Index) * LineHeight;
      if (Memo.Underlines)
        AddLine(Layout, Box.Left, Top + LineHeight, Box.Right(), Top + LineHeight, 1, Memo.FrameColor);
      if (Line.Text.empty()) continue;
      double Left = Box.Left + ReportMemoGapX;
      if (Memo.HAlign == TReportHAlign::haRight) Left = Box.Right() - ReportMemoGapX - Line.Width;
      if (Memo.HAlign == TReportHAlign::haCenter) Left = Box.Left + (Box.Width - Line.Width) / 2;
      TPreparedItem Item;
      Item.Kind = TPreparedKind::pkText;
      Item.Rect = {Left, Top, Line.Width, LineHeight};
      Item.Baseline = Top + Ascent;
      Item.Text = Line.Text;
      Item.Font = Memo.Font;
      Item.Color = Memo.Font.Color;
      Add(Layout, std::move(Item));
    }
    const auto HasSide = [&Memo](char Side) { return Memo.Frame.find(Side) != std::string::npos; };
    if (HasSide('t')) AddLine(Layout, Box.Left, Box.Top, Box.Right(), Box.Top, Memo.FrameWidth, Memo.FrameColor);
    if (HasSide('b'))
      AddLine(Layout, Box.Left, Box.Bottom(), Box.Right(), Box.Bottom(), Memo.FrameWidth, Memo.FrameColor);
    if (HasSide('l')) AddLine(Layout, Box.Left, Box.Top, Box.Left, Box.Bottom(), Memo.FrameWidth, Memo.FrameColor);
    if (HasSide('r'))
      AddLine(Layout, Box.Right(), Box.Top, Box.Right(), Box.Bottom(), Memo.FrameWidth, Memo.FrameColor);
    return Stretch ? Box.Bottom() : Memo.Top + Memo.Height;
  }

  // Stops the preparation when More primitives added to Layout would pass the limit, before they are made.
  void CheckItemRoom(const TBandLayout& Layout, int64_t More) const {
    if (FItemCount + static_cast<int64_t>(Layout.Items.size()) + More > FMaxItems) ThrowTooManyItems();
  }

  [[noreturn]] void ThrowTooManyItems() const {
    throw EReportPrepareError("The report has more than " + std::to_string(FMaxItems) + " printed objects");
  }

  void Add(TBandLayout& Layout, TPreparedItem Item) const {
    CheckItemRoom(Layout, 1);
    Layout.Items.push_back(std::move(Item));
  }

  struct TFontMetrics {
    double LineHeight = 0;
    double Ascent = 0;
  };

  // The line height and ascent of a font, measured once per preparation.
  const TFontMetrics& MetricsOf(const TReportFont& Font) {
    for (const auto& [Known, Metrics] : FFontMetrics) {
      if (Known == Font) return Metrics;
    }
    FFontMetrics.emplace_back(Font, TFontMetrics{FMeasurer.TextExtent(Font, "").Height, FMeasurer.Ascent(Font)});
    return FFontMetrics.back().second;
  }

  void AddLine(TBandLayout& Layout, double X1, double Y1, double X2, double Y2, double Width, TColor Color) const {
    TPreparedItem Item;
    Item.Kind = TPreparedKind::pkLine;
    Item.Rect = {X1, Y1, X2 - X1, Y2 - Y1};
    Item.LineWidth = Width;
    Item.Color = Color;
    Add(Layout, std::move(Item));
  }

  double LayoutPicture(TReportPicture& Picture, TBandLayout& Layout) {
    std::shared_ptr<const IReportImage> Image = Picture.Image;
    if (Image == nullptr && !Picture.Resource.empty()) Image = FindReportResourceImage(Picture.Resource);
    TReportRect Box{Picture.Left, Picture.Top, Picture.Width, Picture.Height};
    if (Image == nullptr || Image->Width() <= 0 || Image->Height() <= 0) return Box.Bottom();
    if (Picture.AutoSize) {
      Box.Width = Image->Width();
      Box.Height = Image->Height();
    }
    TReportRect Target = Box;
    if (Picture.Stretch && !Picture.AutoSize) {
      // Scaled into the box, keeping the image's proportions, at the box's top left.
      const double Scale = std::min(Box.Width / Image->Width(), Box.Height / Image->Height());
      Target.Width = Image->Width() * Scale;
      Target.Height = Image->Height() * Scale;
    } else {
      Target.Width = std::min<double>(Box.Width, Image->Width());
      Target.Height = std::min<double>(Box.Height, Image->Height());
    }
    TPreparedItem Item;
    Item.Kind = TPreparedKind::pkImage;
    Item.Rect = Target;
    Item.Image = std::move(Image);
    Add(Layout, std::move(Item));
    return Box.Bottom();
  }

  void LayoutLine(const TReportLine& Line, TBandLayout& Layout) {
    const double Left = Line.BandWidth ? 0 : Line.Left;
    const double Width = Line.BandWidth ? PageDataWidth() : Line.Width;
    AddLine(Layout, Left, Line.Top, Left + Width, Line.Top + Line.Height, Line.LineWidth, Line.Color);
    if (Line.DoubleLine) {
      const bool Vertical = Width == 0;
      const double Dx = Vertical ? 2 : 0;
      const double Dy = Vertical ? 0 : 2;
      AddLine(Layout, Left + Dx, Line.Top + Dy, Left + Width + Dx, Line.Top + Line.Height + Dy, Line.LineWidth,
              Line.Color);
    }
  }

  // The numbers of Field over the data set's rows (non-numbers count as 0); the data set's row is kept.
  std::vector<double> ChartValues(TReportDataSet& DataSet, const std::string& Field) {
    std::vector<double> Values;
    const int32_t Saved = DataSet.RecNo();
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
      TVariant Value;
      double Number = 0;
      if (DataSet.GetFieldValue(Field, Value)) {
        if (const auto* D = std::get_if<double>(&Value)) Number = *D;
        if (const auto* I = std::get_if<int32_t>(&Value)) Number = *I;
        if (const auto* L = std::get_if<int64_t>(&Value)) Number = static_cast<double>(*L);
      }
      Values.push_back(std::isfinite(Number) ? Number : 0);
    }
    DataSet.First();
    for (int32_t I = 0; I < Saved; ++I) DataSet.Next();
    return Values;
  }

  void LayoutChart(const TReportChart& Chart, TBandLayout& Layout) {
    TPreparedItem Frame;
    Frame.Kind = TPreparedKind::pkFrame;
    Frame.Rect = {Chart.Left, Chart.Top, Chart.Width, Chart.Height};
    Frame.Color = Chart.Color;
    TReportDataSet* DataSet = FReport.FindDataSet(Chart.DataSet);
    if (DataSet == nullptr) {
      Add(Layout, Frame);
      throw EReportPrepareError("The chart \"" + Chart.Name() + "\" names the unknown data set \"" + Chart.DataSet +
                                "\"");
    }
    const std::vector<double> Values = ChartValues(*DataSet, Chart.YField);
    double Low = 0;
    double High = 1;
    if (!Values.empty()) {
      Low = std::min(0.0, *std::min_element(Values.begin(), Values.end()));
      High = std::max(0.0, *std::max_element(Values.begin(), Values.end()));
      if (High <= Low) High = Low + 1;
    }
    // The plot: the whole chart, or what its axis labels leave of it.
    TReportRect Plot = Frame.Rect;
    if (Chart.Axes && !Values.empty()) Plot = LayoutChartAxes(Chart, *DataSet, Values.size(), Low, High, Layout);
    Frame.Rect = Plot;
    Add(Layout, Frame);
    if (Values.empty() || Plot.Width <= 0 || Plot.Height <= 0) return;
    const double Step = Plot.Width / static_cast<double>(Values.size());
    const auto YOf = [&](double V) { return Plot.Top + Plot.Height - (V - Low) / (High - Low) * Plot.Height; };
    TPreparedItem Line;
    Line.Kind = TPreparedKind::pkPolyline;
    Line.Color = Chart.Color;
    for (size_t I = 0; I < Values.size(); ++I) {
      const double Left = Plot.Left + Step * static_cast<double>(I);
      if (Chart.ChartKind == TReportChartKind::ckBars) {
        TPreparedItem Bar;
        Bar.Kind = TPreparedKind::pkFill;
        const double Top = std::min(YOf(Values[I]), YOf(0));
        Bar.Rect = {Left + Step * 0.1, Top, Step * 0.8, std::fabs(YOf(Values[I]) - YOf(0))};
        Bar.Color = Chart.Color;
        Add(Layout, std::move(Bar));
      } else {
        Line.Points.push_back({Left, YOf(Values[I])});
        Line.Points.push_back({Left + Step, YOf(Values[I])});
      }
    }
    if (!Line.Points.empty()) {
      Line.Rect = Plot;
      Add(Layout, std::move(Line));
    }
  }

  // The chart's axis labels, in a small font inside its rectangle: the y values Low, the middle and High right of
  // a column at the left, and below the plot the XField value of every K-th of the Rows rows (K the first of 1, 2,
  // 5, 10, 20, 50, ... whose labels do not touch; with whole x values, the rows whose value is a multiple of K).
  // Gives the rectangle left for the plot.
  TReportRect LayoutChartAxes(const TReportChart& Chart, TReportDataSet& DataSet, size_t Rows, double Low, double High,
                              TBandLayout& Layout) {
    TReportFont Font;
    Font.Height = ReportFontHeightOfPoints(7);
    const TFontMetrics& Metrics = MetricsOf(Font);
    const auto Label = [&](const std::string& Text, double Left, double Top, double Width) {
      TPreparedItem Item;
      Item.Kind = TPreparedKind::pkText;
      Item.Rect = {Left, Top, Width, Metrics.LineHeight};
      Item.Baseline = Top + Metrics.Ascent;
      Item.Text = Text;
      Item.Font = Font;
      Item.Color = Font.Color;
      Add(Layout, std::move(Item));
    };
    const std::vector<double> YValues = {High, (Low + High) / 2, Low};
    std::vector<std::string> YTexts;
    double YWidth = 0;
    for (const double V : YValues) {
      YTexts.push_back(ReportFormatFloat("0.##", V));
      YWidth = std::max(YWidth, FMeasurer.TextExtent(Font, YTexts.back()).Width);
    }
    TReportRect Plot{Chart.Left + YWidth + 6, Chart.Top + Metrics.LineHeight / 2, 0, 0};
    Plot.Width = std::max(0.0, Chart.Left + Chart.Width - Plot.Left);
    Plot.Height = std::max(0.0, Chart.Top + Chart.Height - Metrics.LineHeight - 3 - Plot.Top);
    if (Plot.Width <= 0 || Plot.Height <= 0) return Plot;
    for (size_t I = 0; I < YValues.size(); ++I) {
      const double Y = Plot.Top + Plot.Height - (YValues[I] - Low) / (High - Low) * Plot.Height;
      const double Width = FMeasurer.TextExtent(Font, YTexts[I]).Width;
      Label(YTexts[I], Plot.Left - 5 - Width, Y - Metrics.LineHeight / 2, Width);
      AddLine(Layout, Plot.Left - 3, Y, Plot.Left, Y, 1, Chart.Color);
    }
    if (Chart.XField.empty()) return Plot;
    const std::vector<double> Xs = ChartValues(DataSet, Chart.XField);
    bool Whole = true;
    double XWidth = 0;
    std::vector<std::string> XTexts;
    for (const double X : Xs) {
      Whole = Whole && X == std::trunc(X) && std::fabs(X) < 1e15;
      XTexts.push_back(ReportFormatFloat("0.##", X));
      XWidth = std::max(XWidth, FMeasurer.TextExtent(Font, XTexts.back()).Width);
    }
    const double Step = Plot.Width / static_cast<double>(Rows);
    int64_t K = 1;
    const auto Fits = [&](int64_t Every) { return static_cast<double>(Every) * Step >= XWidth + 6; };
    for (int64_t Scale = 1; !Fits(K) && Scale <= int64_t{1} << 40; Scale *= 10) {
      for (const int64_t Factor : {1, 2, 5}) {
        K = Factor * Scale;
        if (Fits(K)) break;
      }
    }
    for (size_t I = 0; I < Xs.size() && I < Rows; ++I) {
      const bool Labelled = Whole ? static_cast<int64_t>(Xs[I]) % K == 0 : static_cast<int64_t>(I) % K == 0;
      if (!Labelled) continue;
      const double Centre = Plot.Left + Step * (static_cast<double>(I) + 0.5);
      const double Width = FMeasurer.TextExtent(Font, XTexts[I]).Width;
      const double Left =
          std::clamp(Centre - Width / 2, Chart.Left, std::max(Chart.Left, Chart.Left + Chart.Width - Width));
      Label(XTexts[I], Left, Plot.Top + Plot.Height + 3, Width);
      AddLine(Layout, Centre, Plot.Top + Plot.Height, Centre, Plot.Top + Plot.Height + 2, 1, Chart.Color);
    }
    return Plot;
  }

  TReport& FReport;
  IReportMeasurer& FMeasurer;
  TPreparedReport& FPrepared;
  TEngineContext FContext;
  int64_t FMaxItems;
  const TReportProgressFunction& FOnProgress;
  int64_t FTotalSteps = 0;
  int64_t FDoneSteps = 0;
  int64_t FWorkSinceProgress = 0;
  int64_t FItemCount = 0;
  // Few fonts per report: a list is enough. A deque keeps the references MetricsOf gives valid.
  std::deque<std::pair<TReportFont, TFontMetrics>> FFontMetrics;
  TReportPage* FPage = nullptr;
  TReportBand* FPageHeader = nullptr;
  TReportBand* FPageFooter = nullptr;
  double FCurrentY = 0;
  // Where the bands of the current page start (below the page header).
  double FPageTop = 0;
};

}  // namespace

bool PrepareReport(TReport& Report, IReportMeasurer& Measurer, TPreparedReport& Prepared, std::string& Error,
                   int64_t MaxItems, const TReportProgressFunction& OnProgress) {
  Prepared.Clear();
  Error.clear();
  try {
    TBandEngine(Report, Measurer, Prepared, MaxItems, OnProgress).Run();
    return true;
  } catch (const Exception& E) {
    Error = E.Message();
  } catch (const std::bad_alloc&) {
    Error = "Out of memory while preparing the report";
  }
  return false;
}

}  // namespace quorvel

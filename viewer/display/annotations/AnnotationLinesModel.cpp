// The annotations window's table: texts and colours of the lines.
#include "viewer/display/annotations/AnnotationLinesModel.h"

#include "foundation/DateTimeStringConvertor.h"
#include "foundation/HPDateTime.h"
#include "foundation/Locale.h"
#include "foundation/UTF8Detection.h"
#include "foundation/gui/graphics/ColorConversion.h"
#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/display/annotations/AnnotationsScreen.h"

namespace quorvel {

namespace {

QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

// The order matches the column numbers 0, 1 and 2 that data, CellColor and CellTextColor test by
// hand, and the count matches the 3 in columnCount and headerData. A new column has to be added in
// all of these together.
constexpr const char* Headers[] = {"Start", "Duration", "Text"};

}  // namespace

TAnnotationLinesModel::TAnnotationLinesModel(QObject* Parent) : QAbstractTableModel(Parent) {}

// The reset bracket makes the view drop its old indexes, since the number of lines may change.
// Filters is read again at each paint, so its contents can change while the lines still carry
// older filter indexes.
void TAnnotationLinesModel::SetLines(std::vector<TAnnotationAndFilterCombi> Lines,
                                     const TAnnotationFilterList* Filters) {
  beginResetModel();
  FLines = std::move(Lines);
  FFilters = Filters;
  endResetModel();
}

void TAnnotationLinesModel::ClearLines() {
  beginResetModel();
  FLines.clear();
  endResetModel();
}

// Only the text column depends on the flag, so only column 2 is announced as changed. With no
// lines, the last index would be for row -1, hence the test for empty.
void TAnnotationLinesModel::SetLabelsBehind(bool On) {
  FLabelsBehind = On;
  if (!FLines.empty()) emit dataChanged(index(0, 2), index(LineCount() - 1, 2));
}

// The text, hint and colour methods reach a line through here. The file is looked up in the open
// list before the annotation is handed out, so callers must test for nullptr and must not keep the
// pointer past the next SetLines or ClearLines. Without a screen no file can be found, and each
// row reads as empty.
const TAnnotationAndFilterCombi* TAnnotationLinesModel::Line(int32_t Row) const {
  if (Row < 0 || Row >= LineCount()) return nullptr;
  const TAnnotationAndFilterCombi& L = FLines[static_cast<size_t>(Row)];
  TCustomEDFFilesList* Files = FScreen ? FScreen->FilesList() : nullptr;
  if (!Files || !L.Annotation || Files->IndexOf(L.File) < 0) return nullptr;
  return &L;
}

std::string TAnnotationLinesModel::StartText(int32_t Row) const {
  const TAnnotationAndFilterCombi* L = Line(Row);
  return L ? HPDateTimeToStrLCID("hh:nn:ssss", L->Annotation->GetOnsetDateTime(), EnglishLCID, -1) : std::string();
}

std::string TAnnotationLinesModel::DurationText(int32_t Row) const {
  const TAnnotationAndFilterCombi* L = Line(Row);
  return L ? SecondsToDurationStrFS(L->Annotation->Duration(), 9, EnglishFormatSettings()) : std::string();
}

QString TAnnotationLinesModel::AnnotationText(int32_t Row) const {
  const TAnnotationAndFilterCombi* L = Line(Row);
  if (!L) return {};
  const std::string& Text = L->Annotation->Text();
  return QString::fromStdU16String(UTF8ToWideString(FLabelsBehind ? Text : StripAnnotationTag(Text), true));
}

QString TAnnotationLinesModel::HintText(int32_t Row) const {
  const TAnnotationAndFilterCombi* L = Line(Row);
  if (!L) return {};
  const std::string Onset =
      HPDateTimeToStrLCID("dd-mmm-yyyy hh:nn:ssss", L->Annotation->GetOnsetDateTime(), EnglishLCID, -1);
  return Q(Onset + " " + DurationText(Row) + " ") + "\"" + AnnotationText(Row) + "\"";
}

// The end is excluded: in a window from 10:00:00 to 10:00:30 an onset at 10:00:00 counts and one
// at 10:00:30 does not, so an onset on the boundary of two adjoining pages is marked in just one
// of them.
bool TAnnotationLinesModel::InActivePeriod(int32_t Row) const {
  const TAnnotationAndFilterCombi* L = Line(Row);
  IHPDateTime Start, End;
  if (!L || !FScreen || !FScreen->ActivePeriod(Start, End) || !Start || !End) return false;
  const IHPDateTime Onset = L->Annotation->GetOnsetDateTime();
  return Onset && Onset->Compare(Start, opCmpGE) && Onset->Compare(End, opCmpLT);
}

TColor TAnnotationLinesModel::CellColor(int32_t Row, int32_t Column) const {
  if (Column == 0 && InActivePeriod(Row)) return AnnotationInPeriodColor;
  if (Column == 2) {
    const TAnnotationAndFilterCombi* L = Line(Row);
    if (L && L->FilterIndex == MixedFilterIndex) return AnnotationMixedColor;
    // The index is checked against the current list because the filters can be replaced before the
    // lines are rebuilt. With 3 filters, an index of 3 falls through to the plain cell colour.
    if (L && FFilters && L->FilterIndex >= 0 && static_cast<size_t>(L->FilterIndex) < FFilters->size()) {
      return (*FFilters)[static_cast<size_t>(L->FilterIndex)]->BarColor;
    }
  }
  return AnnotationCellColor;
}

// Makes the same choice as CellColor for column 2, so the text and bar colours of a line come from
// the same filter. Change the two together.
TColor TAnnotationLinesModel::CellTextColor(int32_t Row, int32_t Column) const {
  if (Column == 2) {
    const TAnnotationAndFilterCombi* L = Line(Row);
    if (L && L->FilterIndex == MixedFilterIndex) return clWhite;
    if (L && FFilters && L->FilterIndex >= 0 && static_cast<size_t>(L->FilterIndex) < FFilters->size()) {
      return (*FFilters)[static_cast<size_t>(L->FilterIndex)]->TextColor;
    }
  }
  return clBlack;
}

// A valid parent asks for the children of a cell; a flat table has none.
int TAnnotationLinesModel::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : LineCount(); }

int TAnnotationLinesModel::columnCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : 3; }

QVariant TAnnotationLinesModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid()) return {};
  const int32_t Row = Index.row(), Column = Index.column();
  switch (Role) {
    case Qt::DisplayRole:
      if (Column == 0) return Q(StartText(Row));
      if (Column == 1) return Q(DurationText(Row));
      return AnnotationText(Row);
    case Qt::BackgroundRole: return ToQColor(CellColor(Row, Column));
    case Qt::ForegroundRole: return ToQColor(CellTextColor(Row, Column));
    case Qt::ToolTipRole: return HintText(Row);
    default: return {};
  }
}

QVariant TAnnotationLinesModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole && Section >= 0 && Section < 3) {
    return QString(Headers[Section]);
  }
  return {};
}

}  // namespace quorvel

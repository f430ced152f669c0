// Writing and reading the parts of a layout document: open files, videos, screen
// settings, time windows, rows and their annotation sources, in the writer's order and
// with the reader's defaults.
#include "viewer/display/helpers/layout/LayoutModel.h"

#include <cmath>
#include <string_view>

#include "foundation/Exceptions.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

// Two windows without a start count as equal, one with and one without do not, and Compare runs
// only when both are set. The numbers are compared exactly, with no tolerance.
bool SameLayoutTimeWindow(const TLayoutTimeWindow& A, const TLayoutTimeWindow& B) {
  const bool SameStart = (!A.Start && !B.Start) || (A.Start && B.Start && A.Start->Compare(B.Start, 14 /* equal */));
  // Optional values differ when only one side has them: a missing TimeTickMarksFormat is not the
  // same as an empty one. HasSignalList likewise separates a missing row list from an empty one.
  return A.HeightPercentage == B.HeightPercentage && A.SidePanelWidthLeft == B.SidePanelWidthLeft &&
         A.SidePanelWidthRight == B.SidePanelWidthRight && A.SidePanelsEnabled == B.SidePanelsEnabled &&
         A.MouseMoveDrawOptions == B.MouseMoveDrawOptions && A.TimeTickMarksFormat == B.TimeTickMarksFormat &&
         SameStart && A.Duration == B.Duration && A.ActiveSignal == B.ActiveSignal &&
         A.HasSignalList == B.HasSignalList && A.Rows == B.Rows;
}

bool SameLayoutScreen(const TLayoutScreen& A, const TLayoutScreen& B) {
  // The window counts are compared here so that the loop below can index both vectors with the
  // same I.
  if (!(A.OpenFiles == B.OpenFiles && A.Videos == B.Videos && A.Settings == B.Settings &&
        A.HasTimeWindowList == B.HasTimeWindowList && A.Windows.size() == B.Windows.size()))
    return false;
  // Windows are compared by position, so the same windows in another order make a different
  // screen.
  for (size_t I = 0; I < A.Windows.size(); ++I)
    if (!SameLayoutTimeWindow(A.Windows[I], B.Windows[I])) return false;
  return true;
}

// Rounds to two decimals in the current floating-point mode, which by default takes halves to the
// even neighbour: 0.125 becomes 12.5, then 12, and returns as 0.12, while 0.375 returns as 0.38.
// NaN and infinities come back unchanged.
long double RoundPercentHalfToEven(long double Value) {
  if (!std::isfinite(Value)) return Value;
  return std::nearbyintl(Value * 100.0L) / 100.0L;
}

long double RoundPercentAwayFromZero(long double Value) { return RoundToDecimals(Value, 2); }

// ---- Writing ----

namespace {

// The list element Name under the root: the existing one, else a new one.
TXMLNode ForceListElement(TQVXMLLayout& Document, const char* Name) {
  // Looks only among the children of the root, so an element of the same name deeper in the
  // document is not taken for the list. Reusing the list lets writers be called once per file or
  // window and still fill a single one.
  TXMLNode Root = Document.GetDocumentElement();
  TXMLNode List = FindLayoutChild(Document, Root, Name);
  return List != nullptr ? List : Document.AddElement(Root, Name);
}

}  // namespace

void WriteLayoutFileNode(TQVXMLLayout& Document, TXMLNode OpenFileList, const TLayoutFile& File) {
  TXMLNode Node = Document.AddElement(OpenFileList, "File");
  AddLayoutText(Document, Node, "FileName", File.FileName);
  // The label list is written even when the file has no labels.
  TXMLNode Labels = Document.AddElement(Node, "SignalLabelList");
  for (const std::string& Label : File.SignalLabels) AddLayoutText(Document, Labels, "SignalLabel", Label);
}

void WriteLayoutOpenFiles(TQVXMLLayout& Document, const TLayoutOpenFiles& Files) {
  TXMLNode Root = Document.GetDocumentElement();
  // The list is requested inside the loop, so a layout without open files gets no OpenFileList
  // element at all.
  for (const TLayoutFile& File : Files.Files)
    WriteLayoutFileNode(Document, ForceListElement(Document, "OpenFileList"), File);
  // Unlike OpenFileList, this list is added anew on each call, so the function is meant to run
  // once per cleared document.
  TXMLNode Ids = Document.AddElement(Root, "ValidPatientIDList");
  for (const std::string& Id : Files.ValidPatientIDs) AddLayoutText(Document, Ids, "PatientID", Id);
  AddLayoutText(Document, Root, "DisplayedPatientID", Files.DisplayedPatientID);
}

void WriteLayoutVideo(TQVXMLLayout& Document, const std::vector<TLayoutVideoFile>& Videos) {
  // The Video element is created even when there are no videos.
  TXMLNode Video = ForceListElement(Document, "Video");
  for (const TLayoutVideoFile& File : Videos) {
    TXMLNode Node = Document.AddElement(Video, "File");
    AddLayoutText(Document, Node, "FileName", File.FileName);
    // An unknown start is left out instead of written as a zero; ReadLayoutVideo turns the missing
    // element back into no start.
    if (File.StartDateTime) AddLayoutDateTime(Document, Node, "StartDateTime", *File.StartDateTime);
  }
}

void WriteLayoutScreenSettings(TQVXMLLayout& Document, const TLayoutScreenSettings& Settings) {
  TXMLNode Root = Document.GetDocumentElement();
  AddLayoutNumber(Document, Root, "CalibrationPanelWidthPercentage", Settings.CalibrationPanelWidthPercentage, 5);
  AddLayoutInteger(Document, Root, "ActiveTimeWindow", Settings.ActiveTimeWindow);
  AddLayoutInteger(Document, Root, "TimeWindowLink", Settings.TimeWindowLink);
}

// Writes the annotation block of one row. The reader insists on a SignalList inside
// LinkedAnnotations, so the list is added even when there are no sources.
void WriteLayoutAnnotationSources(TQVXMLLayout& Document, TXMLNode Row, const TLayoutLinkedAnnotations& Annotations) {
  TXMLNode Linked = Document.AddElement(Row, "LinkedAnnotations");
  AddLayoutInteger(Document, Linked, "HeightPercentage", Annotations.HeightPercentage);
  // A missing offset is written as 50, so reading the layout back gives a set value where there
  // was none.
  AddLayoutInteger(Document, Linked, "OffsetPercentage", Annotations.OffsetPercentage.value_or(50));
  AddLayoutNumber(Document, Linked, "Duration", Annotations.Duration);
  AddLayoutInteger(Document, Linked, "Orientation", Annotations.Orientation);
  TXMLNode List = Document.AddElement(Linked, "SignalList");
  for (const TLayoutAnnotationSource& Source : Annotations.Sources) {
    TXMLNode Node = Document.AddElement(List, "Signal");
    AddLayoutInteger(Document, Node, "BarColor", Source.BarColor);
    AddLayoutInteger(Document, Node, "TextColor", Source.TextColor);
    // A missing opacity is written as 255, and is then a set value when read back.
    AddLayoutInteger(Document, Node, "BarOpacity", Source.BarOpacity.value_or(255));
    AddLayoutBoolean(Document, Node, "ShowText", Source.ShowText);
    // ReadLayoutAnnotationSources rejects the whole list when one Combination is blank, so each
    // source written here needs one.
    AddLayoutText(Document, Node, "Combination", Source.Combination);
    AddLayoutText(Document, Node, "Filter", Source.Filter);
  }
}

void WriteLayoutSignalRow(TQVXMLLayout& Document, TXMLNode SignalList, const TLayoutRow& Row) {
  TXMLNode Node = Document.AddElement(SignalList, "Signal");
  // Written ahead of LinkedAnnotations, which has a HeightPercentage of its own;
  // ReadLayoutSignalRows looks for the row's value at any depth.
  AddLayoutNumber(Document, Node, "HeightPercentage", Row.HeightPercentage);
  AddLayoutText(Document, Node, "ScreenLabel", Row.ScreenLabel);
  // The four flags are written only when set, because the reader takes a missing one as false.
  if (Row.ShowAsHypnogram) AddLayoutBoolean(Document, Node, "ShowAsHypnogram", true);
  if (Row.LogScale) AddLayoutBoolean(Document, Node, "LogScale", true);
  if (Row.ShowValues) AddLayoutBoolean(Document, Node, "ShowValues", true);
  if (Row.ClipToPane) AddLayoutBoolean(Document, Node, "ClipToPane", true);
  // The element names carry the kind of scale: ReadRowScale treats a row as physical exactly when
  // PhysiMin exists. Only one of the two pairs may therefore be written.
  if (Row.Physical) {
    AddLayoutNumber(Document, Node, "PhysiMin", Row.Minimum);
    AddLayoutNumber(Document, Node, "PhysiMax", Row.Maximum);
    AddLayoutText(Document, Node, "PhysiDim", Row.Dimension);
  } else {
    AddLayoutNumber(Document, Node, "DigiMin", Row.Minimum);
    AddLayoutNumber(Document, Node, "DigiMax", Row.Maximum);
  }
  // A width of zero or less means no marker. The reader gives a physical row without these
  // elements a width of -1, which fails this test again when the row is saved.
  if (Row.MarkerWidth > 0) {
    // The unit travels in the text itself: a trailing "%" marks a percentage, and ReadRowScale
    // cuts it off before parsing the number.
    AddLayoutText(Document, Node, "MarkerHeight",
                  FormatLayoutNumber(Row.MarkerHeight) + (Row.MarkerHeightIsPercentage ? "%" : ""));
    AddLayoutText(Document, Node, "MarkerHeightDimension", Row.MarkerHeightDimension);
    AddLayoutNumber(Document, Node, "MarkerWidth", Row.MarkerWidth);
  }
  // The filter belongs to the combination, so a row without a combination is written without its
  // filter too.
  if (!Row.Combination.empty()) {
    AddLayoutText(Document, Node, "Combination", Row.Combination);
    AddLayoutText(Document, Node, "Filter", Row.Filter);
  }
  // The block is written for a row without linked annotations as well, filled with the defaults.
  // Such a row comes back with LinkedAnnotations set but without sources.
  WriteLayoutAnnotationSources(Document, Node, Row.LinkedAnnotations.value_or(TLayoutLinkedAnnotations{}));
}

void WriteLayoutTimeWindow(TQVXMLLayout& Document, const TLayoutTimeWindow& Window, bool Snapshot) {
  // Each call appends one window to the shared list, so the order of the calls is the order of the
  // windows.
  TXMLNode Node = Document.AddElement(ForceListElement(Document, "TimeWindowList"), "TimeWindow");
  AddLayoutNumber(Document, Node, "HeightPercentage", Window.HeightPercentage);
  AddLayoutNumber(Document, Node, "SidePanelWidthLeft", Window.SidePanelWidthLeft);
  AddLayoutNumber(Document, Node, "SidePanelWidthRight", Window.SidePanelWidthRight);
  AddLayoutBoolean(Document, Node, "SidePanelsEnabled", Window.SidePanelsEnabled);
  // Only a snapshot carries the mouse options. In any other layout the element is absent, and the
  // reader leaves the option unset.
  if (Snapshot) AddLayoutInteger(Document, Node, "MouseMoveDrawOptions", Window.MouseMoveDrawOptions.value_or(0));
  AddLayoutText(Document, Node, "TimeTickMarksFormat", Window.TimeTickMarksFormat.value_or(""));
  AddLayoutPreciseTime(Document, Node, "StartDateTime", Window.Start);
  // A duration is written only together with a start. Without one the element is still there but
  // empty, and the value in Window.Duration is not saved.
  if (Window.Start) {
    AddLayoutNumber(Document, Node, "Duration", Window.Duration);
  } else {
    Document.AddElement(Node, "Duration");
  }
  AddLayoutInteger(Document, Node, "ActiveSignal", Window.ActiveSignal);
  // Added even for a window without rows, so HasSignalList is true when the window is read back.
  TXMLNode List = Document.AddElement(Node, "SignalList");
  for (const TLayoutRow& Row : Window.Rows) WriteLayoutSignalRow(Document, List, Row);
}

void WriteLayoutScreen(TQVXMLLayout& Document, const TLayoutScreen& Screen, bool Snapshot) {
  // The writers below reuse the lists they find under the root. Without this clear, the files,
  // videos and windows of an earlier screen would stay in front of the new ones.
  Document.Clear();
  WriteLayoutOpenFiles(Document, Screen.OpenFiles);
  WriteLayoutVideo(Document, Screen.Videos);
  WriteLayoutScreenSettings(Document, Screen.Settings);
  // A screen without windows gets no TimeWindowList, which the reader reports as HasTimeWindowList
  // false.
  for (const TLayoutTimeWindow& Window : Screen.Windows) WriteLayoutTimeWindow(Document, Window, Snapshot);
}

// ---- Reading ----

namespace {

// The element Name anywhere below Parent.
TXMLNode Find(TQVXMLLayout& Document, TXMLNode Parent, const char* Name) {
  return FindLayoutElement(Document, Parent, Name);
}

// The element Name anywhere in the document.
TXMLNode FindInDocument(TQVXMLLayout& Document, const char* Name) {
  return FindLayoutElement(Document, Document.Document(), Name);
}

TColor ReadColor(TQVXMLLayout& Document, TXMLNode Parent, const char* Name) {
  // The value is read as 64 bits so that the signed and the unsigned spelling of a 32-bit colour
  // both fit before the range check.
  const int64_t Value = ReadLayoutInteger(Document, Find(Document, Parent, Name), 0);
  // A colour number is 32 bits; the design's negative system colours keep their bits.
  if (Value < INT32_MIN || Value > UINT32_MAX)
    throw EConvertError(std::string(Name) + " out of range: " + IntToStr(Value));
  // The conversion to uint32_t wraps modulo 2 to the power of 32, so -2147483643 becomes
  // 2147483653, which is hexadecimal 80000005.
  return static_cast<TColor>(static_cast<uint32_t>(Value));
}

// Runs Read; an exception becomes Prefix and its message in Errors (false).
template <class F>
bool WithPrefix(TErrorMessage& Errors, const char* Prefix, F&& Read) {
  // A false returned by Read passes through without a prefix, so a reader that returns false must
  // have added its own message. Only exceptions derived from the two caught types become messages.
  try {
    return Read();
  } catch (const Exception& E) {
    Errors.Add(std::string(Prefix) + E.Message());
    return false;
  } catch (const std::exception& E) {
    Errors.Add(std::string(Prefix) + E.what());
    return false;
  }
}

}  // namespace

// Reads just the names, in document order and with duplicates kept. There is no WithPrefix here,
// so an exception from the reading helpers goes to the caller.
std::vector<std::string> ReadLayoutFileNames(TQVXMLLayout& Document) {
  std::vector<std::string> Names;
  for (TXMLNode Entry : LayoutEntries(Document, FindInDocument(Document, "OpenFileList")))
    Names.push_back(ReadLayoutText(Document, Find(Document, Entry, "FileName")));
  return Names;
}

bool ReadLayoutOpenFiles(TQVXMLLayout& Document, TLayoutOpenFiles& Files, TErrorMessage& Errors) {
  return WithPrefix(Errors, "SetXMLLayout_OpenFiles: ", [&] {
    // Reset first, then filled step by step: after a failure Files may hold the part read so far
    // and must not be taken for a complete result.
    Files = {};
    for (TXMLNode Entry : LayoutEntries(Document, FindInDocument(Document, "OpenFileList"))) {
      TLayoutFile File;
      File.FileName = ReadLayoutText(Document, Find(Document, Entry, "FileName"));
      // Each entry of the list counts as a label whatever its element name, unlike the patient ids
      // below, which are checked by name.
      for (TXMLNode Label : LayoutEntries(Document, Find(Document, Entry, "SignalLabelList")))
        File.SignalLabels.push_back(ReadLayoutText(Document, Label));
      Files.Files.push_back(std::move(File));
    }
    // Patient ids are the PatientID children of the list (names in any case).
    for (TXMLNode Entry : LayoutEntries(Document, FindInDocument(Document, "ValidPatientIDList")))
      if (SameText(XMLNodeName(Entry), "PatientID")) Files.ValidPatientIDs.push_back(ReadLayoutText(Document, Entry));
    Files.DisplayedPatientID = ReadLayoutText(Document, FindInDocument(Document, "DisplayedPatientID"));
    return true;
  });
}

// This reader has no Errors and no WithPrefix, so an exception while reading a video leaves the
// function and also ReadLayoutScreen.
void ReadLayoutVideo(TQVXMLLayout& Document, std::vector<TLayoutVideoFile>& Videos) {
  Videos.clear();
  for (TXMLNode Entry : LayoutEntries(Document, FindInDocument(Document, "Video"))) {
    TLayoutVideoFile File;
    File.FileName = ReadLayoutText(Document, Find(Document, Entry, "FileName"));
    const TDateTime Start = ReadLayoutDateTime(Document, Find(Document, Entry, "StartDateTime"), 0);
    // Zero is the default passed for a missing element, so a stored start of exactly zero also
    // counts as no start.
    if (Start != 0) File.StartDateTime = Start;
    Videos.push_back(std::move(File));
  }
}

bool ReadLayoutScreenSettings(TQVXMLLayout& Document, TLayoutScreenSettings& Settings, TErrorMessage& Errors) {
  // The settings are assigned one after the other. If one throws, those before it are already
  // changed and those after it keep their former values.
  return WithPrefix(Errors, "SetXMLLayout_ScreenLayout: ", [&] {
    Settings.CalibrationPanelWidthPercentage =
        ReadLayoutNumber(Document, FindInDocument(Document, "CalibrationPanelWidthPercentage"), 0);
    Settings.ActiveTimeWindow = ReadLayoutInteger(Document, FindInDocument(Document, "ActiveTimeWindow"), 0);
    Settings.TimeWindowLink = ReadLayoutInteger(Document, FindInDocument(Document, "TimeWindowLink"), 0);
    return true;
  });
}

// Reads all sources of one row or none that count: the first bad entry ends the reading with
// false, though the sources before it remain in Sources. Callers must go by the result, as
// ReadLayoutSignalRows does.
bool ReadLayoutAnnotationSources(TQVXMLLayout& Document, TXMLNode SignalList,
                                 std::vector<TLayoutAnnotationSource>& Sources, TErrorMessage& Errors) {
  Sources.clear();
  return WithPrefix(Errors, "SetXMLLayout_AnnotationSignals: ", [&] {
    for (TXMLNode Entry : LayoutEntries(Document, SignalList)) {
      TLayoutAnnotationSource Source;
      // Trimmed before the test, so a combination of blanks only is refused like a missing one.
      Source.Combination = Trim(ReadLayoutText(Document, Find(Document, Entry, "Combination")));
      if (Source.Combination.empty()) {
        Errors.Add("Unable to find signal combination");
        return false;
      }
      Source.Filter = ReadLayoutText(Document, Find(Document, Entry, "Filter"));
      // A colour out of range throws, and WithPrefix turns that into a message and a false result
      // for the whole list.
      Source.BarColor = ReadColor(Document, Entry, "BarColor");
      Source.TextColor = ReadColor(Document, Entry, "TextColor");
      // An opacity that does not parse is treated like a missing one and left unset; it does not
      // fail the list as a bad colour does.
      if (TXMLNode Opacity = Find(Document, Entry, "BarOpacity")) {
        int64_t Value = 0;
        if (TryParseLayoutInteger(ReadLayoutText(Document, Opacity), Value)) Source.BarOpacity = Value;
      }
      Source.ShowText = ReadLayoutBoolean(Document, Find(Document, Entry, "ShowText"), false);
      Sources.push_back(std::move(Source));
    }
    return true;
  });
}

namespace {

// The scale and marker of a row (read twice by the design; reading is free of effects
// here, so once).
void ReadRowScale(TQVXMLLayout& Document, TXMLNode Entry, TLayoutRow& Row) {
  // The presence of PhysiMin alone decides the kind of scale; its value plays no part. A row with
  // both pairs of limits is read as physical.
  Row.Physical = Find(Document, Entry, "PhysiMin") != nullptr;
  if (Row.Physical) {
    Row.Minimum = ReadLayoutNumber(Document, Find(Document, Entry, "PhysiMin"), -1);
    Row.Maximum = ReadLayoutNumber(Document, Find(Document, Entry, "PhysiMax"), 1);
    Row.Dimension = ReadLayoutText(Document, Find(Document, Entry, "PhysiDim"));
    // A missing height reads as "-1" and so passes through the same parsing as a written one,
    // giving -1 and no percentage.
    std::string Height = Document.GetNodeText(Find(Document, Entry, "MarkerHeight"), "-1");
    Row.MarkerHeightIsPercentage = !Height.empty() && Height.back() == '%';
    // The sign must go before the parse below: "50%" sets the flag and leaves "50" as the number.
    if (Row.MarkerHeightIsPercentage) Height.pop_back();
    // The exception is caught by WithPrefix in ReadLayoutSignalRows, so one malformed marker
    // height fails the reading of all rows, not only of this one.
    if (!TryParseLayoutNumber(Height, Row.MarkerHeight))
      throw EConvertError("'" + Height + "' is not a valid floating point value");
    Row.MarkerHeightDimension = ReadLayoutText(Document, Find(Document, Entry, "MarkerHeightDimension"));
    Row.MarkerWidth = ReadLayoutNumber(Document, Find(Document, Entry, "MarkerWidth"), -1);
  } else {
    Row.Minimum = ReadLayoutNumber(Document, Find(Document, Entry, "DigiMin"), -1);
    Row.Maximum = ReadLayoutNumber(Document, Find(Document, Entry, "DigiMax"), 1);
    // A digital row has no dimension or marker here; any marker elements it carries in the
    // document are not read.
    Row.Dimension.clear();
    Row.MarkerHeight = 0;
    Row.MarkerHeightIsPercentage = false;
    Row.MarkerHeightDimension.clear();
    Row.MarkerWidth = 0;
  }
}

}  // namespace

bool ReadLayoutSignalRows(TQVXMLLayout& Document, TXMLNode SignalList, std::vector<TLayoutRow>& Rows,
                          TErrorMessage& Errors) {
  Rows.clear();
  return WithPrefix(Errors, "SetXMLLayout_PanelSignals: ", [&] {
    for (TXMLNode Entry : LayoutEntries(Document, SignalList)) {
      TLayoutRow Row;
      // Only the row's own children are searched for these two. The annotation sources below the
      // row have a Combination and a Filter as well, and the writer leaves out the row's pair when
      // its combination is empty, so a deeper search could pick up those of a source.
      Row.Combination = Trim(ReadLayoutText(Document, FindLayoutChild(Document, Entry, "Combination")));
      Row.Filter = Trim(ReadLayoutText(Document, FindLayoutChild(Document, Entry, "Filter")));
      Row.LogScale = ReadLayoutBoolean(Document, Find(Document, Entry, "LogScale"), false);
      Row.ClipToPane = ReadLayoutBoolean(Document, Find(Document, Entry, "ClipToPane"), false);
      ReadRowScale(Document, Entry, Row);
      // A row may lack the whole block, and LinkedAnnotations then stays unset. A block that is
      // present must contain a readable SignalList.
      if (TXMLNode Linked = Find(Document, Entry, "LinkedAnnotations")) {
        TLayoutLinkedAnnotations Annotations;
        TXMLNode List = Find(Document, Linked, "SignalList");
        if (List == nullptr || !ReadLayoutAnnotationSources(Document, List, Annotations.Sources, Errors)) {
          // Follows any message that ReadLayoutAnnotationSources has added, so the list shows the
          // cause first and then this line.
          Errors.Add("Error setting annotations signal");
          return false;
        }
        // The search starts at Linked, so it finds the height of the annotations and not that of
        // the row.
        Annotations.HeightPercentage = ReadLayoutInteger(Document, Find(Document, Linked, "HeightPercentage"), 0);
        if (TXMLNode Offset = Find(Document, Linked, "OffsetPercentage")) {
          int64_t Value = 0;
          // Text that is not an integer leaves the offset unset; WriteLayoutAnnotationSources
          // would then write its default.
          if (TryParseLayoutInteger(ReadLayoutText(Document, Offset), Value)) Annotations.OffsetPercentage = Value;
        }
        Annotations.Duration = ReadLayoutNumber(Document, Find(Document, Linked, "Duration"), 0);
        // Older layouts have the Boolean ShowVertical instead of the orientation.
        if (TXMLNode Orientation = Find(Document, Linked, "Orientation")) {
          Annotations.Orientation = ReadLayoutInteger(Document, Orientation, 1);
        } else {
          // ShowVertical true becomes orientation 2; false or missing becomes 1, the same default
          // as above.
          Annotations.Orientation = ReadLayoutBoolean(Document, Find(Document, Linked, "ShowVertical"), false) ? 2 : 1;
        }
        Row.LinkedAnnotations = std::move(Annotations);
      }
      Row.ScreenLabel = ReadLayoutText(Document, Find(Document, Entry, "ScreenLabel"));
      Row.ShowValues = ReadLayoutBoolean(Document, Find(Document, Entry, "ShowValues"), false);
      Row.ShowAsHypnogram = ReadLayoutBoolean(Document, Find(Document, Entry, "ShowAsHypnogram"), false);
      Row.HeightPercentage = ReadLayoutNumber(Document, Find(Document, Entry, "HeightPercentage"), 0);
      // A row is added only when it has been read completely. Rows before a failing one stay in
      // Rows, although the result is false.
      Rows.push_back(std::move(Row));
    }
    return true;
  });
}

bool ReadLayoutTimeWindows(TQVXMLLayout& Document, bool& HasTimeWindowList, std::vector<TLayoutTimeWindow>& Windows,
                           TErrorMessage& Errors) {
  Windows.clear();
  TXMLNode List = FindInDocument(Document, "TimeWindowList");
  // Set outside the guarded part, so the caller learns whether the list existed even when reading
  // its windows fails.
  HasTimeWindowList = List != nullptr;
  return WithPrefix(Errors, "SetXMLLayout_FilePanels: ", [&] {
    for (TXMLNode Entry : LayoutEntries(Document, List)) {
      TLayoutTimeWindow Window;
      // The window's own elements, never those of its rows below it (a row's annotations have
      // a Duration and a HeightPercentage too).
      Window.HeightPercentage = ReadLayoutNumber(Document, FindLayoutChild(Document, Entry, "HeightPercentage"), -1);
      // From here a search at any depth is enough: the elements that the writer puts into rows do
      // not use these names.
      Window.SidePanelWidthLeft = ReadLayoutNumber(Document, Find(Document, Entry, "SidePanelWidthLeft"), 0);
      Window.SidePanelWidthRight = ReadLayoutNumber(Document, Find(Document, Entry, "SidePanelWidthRight"), 0);
      Window.SidePanelsEnabled = ReadLayoutBoolean(Document, Find(Document, Entry, "SidePanelsEnabled"), true);
      // Stays unset when the element is missing or is not an integer, which keeps it apart from a
      // stored 0.
      if (TXMLNode Options = Find(Document, Entry, "MouseMoveDrawOptions")) {
        int64_t Value = 0;
        if (TryParseLayoutInteger(ReadLayoutText(Document, Options), Value)) Window.MouseMoveDrawOptions = Value;
      }
      if (TXMLNode Format = Find(Document, Entry, "TimeTickMarksFormat"))
        Window.TimeTickMarksFormat = ReadLayoutText(Document, Format);
      TXMLNode Start = Find(Document, Entry, "StartDateTime");
      // The same element may hold either of two forms of time. The precise one is tried first, and
      // the older one only when that gives nothing.
      Window.Start = ReadLayoutPreciseTime(Document, Start);
      if (!Window.Start) {
        // The older form: a date-time of whole milliseconds.
        const TDateTime Older = ReadLayoutDateTime(Document, Start, 0);
        // Zero is the default for a missing or unread time, so only a positive value becomes a
        // start; otherwise the window has none.
        if (Older > 0) Window.Start = THPDateTime::Create(Older);
      }
      Window.Duration = ReadLayoutNumber(Document, FindLayoutChild(Document, Entry, "Duration"), 1);
      Window.ActiveSignal = ReadLayoutInteger(Document, Find(Document, Entry, "ActiveSignal"), 0);
      // The sources of linked annotations sit in a SignalList too, but inside the rows of this
      // one.
      TXMLNode Rows = Find(Document, Entry, "SignalList");
      Window.HasSignalList = Rows != nullptr;
      // A failing row ends the whole reading. Its window is not added, and the message is already
      // in Errors.
      if (Rows != nullptr && !ReadLayoutSignalRows(Document, Rows, Window.Rows, Errors)) return false;
      Windows.push_back(std::move(Window));
    }
    return true;
  });
}

// Counts windows and rows without building any of them, so an oversized layout can be turned down
// before it is read. The document is only searched, not changed.
bool CheckLayoutSize(TQVXMLLayout& Document, int64_t& Items, TErrorMessage& Errors) {
  const TXMLNodeList Windows = LayoutEntries(Document, FindInDocument(Document, "TimeWindowList"));
  const auto Count = static_cast<int64_t>(Windows.size());
  // Set before the limit is tested, so Items holds the number of windows even when that number is
  // refused.
  Items = Count;
  if (Count > MaxLayoutTimeWindows) {
    Errors.Add("The layout has " + IntToStr(Count) + " time windows; no screen can show more than " +
               IntToStr(MaxLayoutTimeWindows) + ".");
    return false;
  }
  for (size_t W = 0; W < Windows.size(); ++W) {
    const auto Rows = static_cast<int64_t>(LayoutEntries(Document, Find(Document, Windows[W], "SignalList")).size());
    if (Rows > MaxLayoutWindowRows) {
      // Windows are numbered from 1 in the message, while W counts from 0.
      Errors.Add("Time window " + IntToStr(static_cast<int64_t>(W) + 1) + " of the layout has " + IntToStr(Rows) +
                 " signal rows; no screen can show more than " + IntToStr(MaxLayoutWindowRows) + " in one window.");
      return false;
    }
    // Windows and rows add up in one total: two windows with 3 and 5 rows give 10. After a refusal
    // the total lacks the rows of the refused window and of those after it.
    Items += Rows;
  }
  return true;
}

bool ReadLayoutScreen(TQVXMLLayout& Document, TLayoutScreen& Screen, TErrorMessage& Errors) {
  // Emptied first, so nothing of an earlier screen remains. After a false result Screen may still
  // hold the parts read before the failure.
  Screen = {};
  if (!ReadLayoutOpenFiles(Document, Screen.OpenFiles, Errors)) return false;
  ReadLayoutVideo(Document, Screen.Videos);
  if (!ReadLayoutScreenSettings(Document, Screen.Settings, Errors)) return false;
  return ReadLayoutTimeWindows(Document, Screen.HasTimeWindowList, Screen.Windows, Errors);
}

// Pairs the parts of both texts by position, and Combination alone sets how many there are.
// "A;B;C" with "x;;z" gives A with x, B with no filter and C with z. Missing filters are empty and
// surplus ones are dropped.
std::vector<TLayoutSourceText> SplitLayoutSources(const std::string& Combination, const std::string& Filter) {
  std::vector<TLayoutSourceText> Sources;
  // Views that move along the texts: copying what is left at each part made a row of many
  // parts cost the square of its length.
  std::string_view RestCombination = Combination;
  std::string_view RestFilter = Filter;
  // Takes the part before the next semicolon and moves Rest past it. An empty Rest gives an empty
  // part, so the filters may run out before the definitions.
  const auto Cut = [](std::string_view& Rest) {
    const size_t Pos = Rest.find(';');
    const std::string_view Part = Rest.substr(0, Pos);
    // The case without a semicolon needs its own branch: npos + 1 wraps to 0, so the substr would
    // return the whole text again and the loop below would never end.
    Rest = Pos == std::string_view::npos ? std::string_view() : Rest.substr(Pos + 1);
    return Trim(Part);
  };
  // The loop stops as soon as nothing is left, so "A;" gives one source, while the empty middle
  // part of "A;;B" is kept as a source with an empty definition.
  while (!RestCombination.empty()) {
    TLayoutSourceText Source;
    Source.Definition = Cut(RestCombination);
    Source.Filter = Cut(RestFilter);
    Sources.push_back(std::move(Source));
  }
  return Sources;
}

}  // namespace quorvel

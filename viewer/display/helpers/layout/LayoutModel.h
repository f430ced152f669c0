// The screen layout as plain values, and its writing into and reading from a layout
// document. The container gathers these values from the screen before writing, and puts
// the values read back onto the screen; everything about the document itself (element
// names and order, defaults, what is written when) lives here, free of windows.
//
// Readers add their messages to an error collection with the prefix of their part of the
// document ("SetXMLLayout_OpenFiles: ", "SetXMLLayout_ScreenLayout: ",
// "SetXMLLayout_FilePanels: ", "SetXMLLayout_PanelSignals: ",
// "SetXMLLayout_AnnotationSignals: ") and return false on the first failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Colors.h"
#include "foundation/DateTime.h"
#include "foundation/ErrorMessage.h"
#include "foundation/HPDateTime.h"
#include "viewer/display/helpers/layout/QVXMLLayout.h"

namespace quorvel {

// One open recording.
struct TLayoutFile {
  std::string FileName;
  std::vector<std::string> SignalLabels;
  bool operator==(const TLayoutFile&) const = default;
};

struct TLayoutOpenFiles {
  std::vector<TLayoutFile> Files;
  std::vector<std::string> ValidPatientIDs;
  std::string DisplayedPatientID;
  bool operator==(const TLayoutOpenFiles&) const = default;
};

// A video-information file (no start) or a video file (with the start the video list
// holds for it, when it holds one).
struct TLayoutVideoFile {
  std::string FileName;
  std::optional<TDateTime> StartDateTime;
  bool operator==(const TLayoutVideoFile&) const = default;
};

struct TLayoutScreenSettings {
  // Label column width in percent of the container's client width.
  long double CalibrationPanelWidthPercentage = 0;
  int64_t ActiveTimeWindow = 0;
  // 0 independent, 1 all windows equal, 2 follow.
  int64_t TimeWindowLink = 0;
  bool operator==(const TLayoutScreenSettings&) const = default;
};

// One annotation source of a row (one bar).
struct TLayoutAnnotationSource {
  TColor BarColor = 0;
  TColor TextColor = 0;
  // 0..255; when missing the container's annotation transparency.
  std::optional<int64_t> BarOpacity;
  bool ShowText = false;
  std::string Combination;
  std::string Filter;
  bool operator==(const TLayoutAnnotationSource&) const = default;
};

struct TLayoutLinkedAnnotations {
  // Band height in percent of the row; -1 from the font height.
  int64_t HeightPercentage = 0;
  // Missing: the row keeps its own (50 for a new row).
  std::optional<int64_t> OffsetPercentage;
  // Duration scale of vertical bars, seconds.
  long double Duration = 0;
  // 0 flat, 1 piled, 2 vertical.
  int64_t Orientation = 1;
  std::vector<TLayoutAnnotationSource> Sources;
  bool operator==(const TLayoutLinkedAnnotations&) const = default;
};

// One signal row.
struct TLayoutRow {
  // Percent of (label column client height - 22).
  long double HeightPercentage = 0;
  std::string ScreenLabel;
  bool ShowAsHypnogram = false;
  bool LogScale = false;
  bool ShowValues = false;
  bool ClipToPane = false;
  // A physical scale writes PhysiMin, PhysiMax, PhysiDim and the marker; a digital one
  // DigiMin and DigiMax.
  bool Physical = false;
  long double Minimum = -1;
  long double Maximum = 1;
  std::string Dimension;
  // Written only when MarkerWidth is above 0; a digital row reads 0, 0 and no unit.
  long double MarkerHeight = -1;
  bool MarkerHeightIsPercentage = false;
  std::string MarkerHeightDimension;
  long double MarkerWidth = -1;
  // The definitions and filter texts of the sampled sources joined by ";" (trimmed when
  // read); both written only when Combination is not empty.
  std::string Combination;
  std::string Filter;
  // Always written; read only when present.
  std::optional<TLayoutLinkedAnnotations> LinkedAnnotations;
  bool operator==(const TLayoutRow&) const = default;
};

// One time window.
struct TLayoutTimeWindow {
  // Percent of (container client height - navigator height); -1 when missing.
  long double HeightPercentage = -1;
  long double SidePanelWidthLeft = 0;
  long double SidePanelWidthRight = 0;
  bool SidePanelsEnabled = true;
  // Written only into undo snapshots; missing: the container's current options.
  std::optional<int64_t> MouseMoveDrawOptions;
  // Missing: the window's current format.
  std::optional<std::string> TimeTickMarksFormat;
  // None when the window has no start (then StartDateTime and Duration are written empty).
  IHPDateTime Start;
  long double Duration = 1;
  int64_t ActiveSignal = 0;
  // Whether the document had a SignalList (always written).
  bool HasSignalList = true;
  std::vector<TLayoutRow> Rows;
};

bool SameLayoutTimeWindow(const TLayoutTimeWindow& A, const TLayoutTimeWindow& B);

// The whole screen.
struct TLayoutScreen {
  TLayoutOpenFiles OpenFiles;
  std::vector<TLayoutVideoFile> Videos;
  TLayoutScreenSettings Settings;
  // Whether the document had a TimeWindowList (written when there is a window).
  bool HasTimeWindowList = false;
  std::vector<TLayoutTimeWindow> Windows;
};

bool SameLayoutScreen(const TLayoutScreen& A, const TLayoutScreen& B);

// ---- Percentages as the writer rounds them ----

// Two decimals, half to even (the label column) or half away from zero (windows, rows,
// side panels).
long double RoundPercentHalfToEven(long double Value);
long double RoundPercentAwayFromZero(long double Value);

// ---- Writing (Snapshot adds MouseMoveDrawOptions; undo steps are snapshots) ----

// OpenFileList (absent without files), ValidPatientIDList and DisplayedPatientID.
void WriteLayoutOpenFiles(TQVXMLLayout& Document, const TLayoutOpenFiles& Files);
void WriteLayoutFileNode(TQVXMLLayout& Document, TXMLNode OpenFileList, const TLayoutFile& File);
// Video, empty when there is none.
void WriteLayoutVideo(TQVXMLLayout& Document, const std::vector<TLayoutVideoFile>& Videos);
void WriteLayoutScreenSettings(TQVXMLLayout& Document, const TLayoutScreenSettings& Settings);
// One TimeWindow appended to TimeWindowList (made when missing).
void WriteLayoutTimeWindow(TQVXMLLayout& Document, const TLayoutTimeWindow& Window, bool Snapshot);
// One Signal appended to SignalList, with its LinkedAnnotations.
void WriteLayoutSignalRow(TQVXMLLayout& Document, TXMLNode SignalList, const TLayoutRow& Row);
void WriteLayoutAnnotationSources(TQVXMLLayout& Document, TXMLNode Row, const TLayoutLinkedAnnotations& Annotations);
// Clears the document, then every part in order.
void WriteLayoutScreen(TQVXMLLayout& Document, const TLayoutScreen& Screen, bool Snapshot);

// ---- Reading ----

// The FileName texts of the OpenFileList entries, in order.
std::vector<std::string> ReadLayoutFileNames(TQVXMLLayout& Document);
bool ReadLayoutOpenFiles(TQVXMLLayout& Document, TLayoutOpenFiles& Files, TErrorMessage& Errors);
void ReadLayoutVideo(TQVXMLLayout& Document, std::vector<TLayoutVideoFile>& Videos);
bool ReadLayoutScreenSettings(TQVXMLLayout& Document, TLayoutScreenSettings& Settings, TErrorMessage& Errors);
// HasTimeWindowList tells whether there was a list; the windows with their rows.
bool ReadLayoutTimeWindows(TQVXMLLayout& Document, bool& HasTimeWindowList, std::vector<TLayoutTimeWindow>& Windows,
                           TErrorMessage& Errors);
bool ReadLayoutSignalRows(TQVXMLLayout& Document, TXMLNode SignalList, std::vector<TLayoutRow>& Rows,
                          TErrorMessage& Errors);
bool ReadLayoutAnnotationSources(TQVXMLLayout& Document, TXMLNode SignalList,
                                 std::vector<TLayoutAnnotationSource>& Sources, TErrorMessage& Errors);
// The most time windows, and rows in one window, that a layout may hold: more than any
// screen shows, and restoring more would keep the user waiting for nothing.
inline constexpr int64_t MaxLayoutTimeWindows = 1000;
inline constexpr int64_t MaxLayoutWindowRows = 500;
// Counts the document's time windows and rows (Items: the two together) before anything is
// restored; false with the reason when a count is beyond its limit.
bool CheckLayoutSize(TQVXMLLayout& Document, int64_t& Items, TErrorMessage& Errors);
// Every part; false on the first failure (with its messages).
bool ReadLayoutScreen(TQVXMLLayout& Document, TLayoutScreen& Screen, TErrorMessage& Errors);

// The definitions of a stored Combination text and the filter texts paired with them: each
// ";"-separated part of Combination trimmed (empty parts included, as they come), each
// with the next part of Filter (trimmed; "" when Filter has run out).
struct TLayoutSourceText {
  std::string Definition;
  std::string Filter;
  bool operator==(const TLayoutSourceText&) const = default;
};
std::vector<TLayoutSourceText> SplitLayoutSources(const std::string& Combination, const std::string& Filter);

}  // namespace quorvel

// Inspection of recordings for developers: JSON and text output of headers, signals and
// annotations, samples of one signal as CSV, and a timed read of every sample.
#include "tools/edf-inspect/EdfInspect.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <ostream>

#include "foundation/AnsiCodePage.h"
#include "foundation/ConsoleProcess.h"
#include "foundation/DateTime.h"
#include "foundation/FileOperations.h"
#include "foundation/Format.h"
#include "foundation/NumericHelpers.h"
#include "foundation/TextHelpers.h"
#include "foundation/accounts/ManualAnalysisUserList.h"
#include "foundation/settings/QuorvelOwnFiles.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/signals/EDFCombiSignalArray.h"
#include "recording/edf/EDFFile.h"
#include "recording/files/EDFFilesList.h"
#include "recording/files/EDFTools.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/UnreadAnnotations.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "viewer/reports/sleep/ReportScoring.h"

namespace quorvel::inspect {

namespace {

// The length of the well-formed UTF-8 sequence at Text[Pos] (2 to 4), 0 when none starts there.
size_t Utf8SequenceLength(std::string_view Text, size_t Pos) {
  const auto Byte = [&](size_t I) { return Pos + I < Text.size() ? static_cast<unsigned char>(Text[Pos + I]) : 0; };
  const unsigned char Lead = Byte(0);
  size_t Length = 0;
  unsigned char Low = 0x80, High = 0xBF;  // range of the second byte
  if (Lead >= 0xC2 && Lead <= 0xDF) {
    Length = 2;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3;
    if (Lead == 0xE0) Low = 0xA0;   // no overlong forms
    if (Lead == 0xED) High = 0x9F;  // no surrogates
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4;
    if (Lead == 0xF0) Low = 0x90;
    if (Lead == 0xF4) High = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (Byte(1) < Low || Byte(1) > High) return 0;
  for (size_t I = 2; I < Length; ++I) {
    if (Byte(I) < 0x80 || Byte(I) > 0xBF) return 0;
  }
  return Length;
}

// Whether the well-formed sequence at Text[Pos] is a C1 control, U+0080 .. U+009F.
bool IsC1InUtf8(std::string_view Text, size_t Pos) {
  return static_cast<unsigned char>(Text[Pos]) == 0xC2 && Pos + 1 < Text.size() &&
         static_cast<unsigned char>(Text[Pos + 1]) <= 0x9F;
}

void AppendUnicodeEscape(std::string& Out, unsigned Code) {
  static const char Hex[] = "0123456789abcdef";
  Out += "\\u";
  for (int Shift = 12; Shift >= 0; Shift -= 4) Out += Hex[(Code >> Shift) & 0xF];
}

TCustomEDFPlusFile* AsPlus(TCustomBaseEDFFile* File) { return dynamic_cast<TCustomEDFPlusFile*>(File); }

// An annotation signal of an EDF+ file; in a plain file every signal is an ordinary one,
// whatever its label.
bool IsAnnotations(TCustomBaseEDFFile& File, int32_t Signal) {
  TCustomEDFPlusFile* Plus = AsPlus(&File);
  return Plus != nullptr && Plus->AnnotationSignalNumber(Signal) >= 0;
}

// The start of the recording; empty when its date or time field cannot be read.
IHPDateTime StartOf(const TCustomEDFFileInfo& Header) {
  if (!Header.FieldValid(efiStartDate) || !Header.FieldValid(efiStartTime)) return nullptr;
  try {
    return Header.GetStartTime();
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The annotation list of an EDF+ file with every record's block read (those not read at
// opening are read now).
TEDFplusAnnotationList& AllAnnotations(TCustomEDFPlusFile& Plus) {
  TEDFplusAnnotationList& List = Plus.Annotations();
  const int32_t Blocks = List.BlockCount();
  for (int32_t R = 0; R < Blocks; ++R) List.GetBlock(R);
  return List;
}

std::string TwoDigits(unsigned Value) { return std::string(1, char('0' + Value / 10 % 10)) + char('0' + Value % 10); }

// A date-time in ISO 8601 with its fraction of a second (at least milliseconds, at most
// nanoseconds, trailing zeros dropped beyond the milliseconds).
std::string IsoDateTime(const IHPDateTime& Value) {
  if (!Value) return "";
  uint16_t Year = 0, Month = 0, Day = 0;
  DecodeDay(static_cast<int64_t>(std::floor(Value->DatePart())), Year, Month, Day);
  const int64_t Ps = Value->Picoseconds();
  const int64_t Seconds = Ps / PicosecondsPerSecond;
  const int64_t Nanos = (Ps % PicosecondsPerSecond) / 1000;
  std::string Fraction = std::to_string(Nanos);
  Fraction = std::string(9 - Fraction.size(), '0') + Fraction;
  while (Fraction.size() > 3 && Fraction.back() == '0') Fraction.pop_back();
  std::string YearText = std::to_string(Year);
  YearText = std::string(YearText.size() < 4 ? 4 - YearText.size() : 0, '0') + YearText;
  return YearText + "-" + TwoDigits(Month) + "-" + TwoDigits(Day) + "T" + TwoDigits(unsigned(Seconds / 3600)) + ":" +
         TwoDigits(unsigned(Seconds / 60 % 60)) + ":" + TwoDigits(unsigned(Seconds % 60)) + "." + Fraction;
}

struct TFileReport {
  std::string Name;
  TCustomBaseEDFFile* File = nullptr;  // the list's file, or the probe below
  std::unique_ptr<TCustomBaseEDFFile> Probe;
  std::vector<TErrorMessage::TMessage> Errors;
  // The probe's header claims more signals than the file has room for: their headers are
  // not in the file, so none is listed.
  bool SignalHeadersMissing = false;
};

// The signals whose headers the file holds: none when it is shorter than its header.
int32_t ListedSignals(const TFileReport& Report) {
  return Report.SignalHeadersMissing ? 0 : Report.File->SignalCount();
}

// A refused file whose header cannot fit in it lists no signal: the headers of signals
// that are not there would say nothing (the refusal itself names that fault alone).
void NoteMissingSignalHeaders(TFileReport& Report) {
  if (Report.Probe != nullptr) Report.SignalHeadersMissing = !HeaderSizeFault(*Report.Probe).empty();
}

// A header text as the file holds it, without the blanks that pad it to its width: the
// typed fields drop control characters at their ends, and those are what must be shown.
std::string_view AsStored(std::string_view Raw) {
  const size_t End = Raw.find_last_not_of(' ');
  return End == std::string_view::npos ? std::string_view() : Raw.substr(0, End + 1);
}

// The number of data records: of a refused file as its header gives it ("null" when the
// field holds no number), else as the reader counts them.
std::string RecordCount(const TFileReport& Report) {
  if (Report.Probe == nullptr) return std::to_string(Report.File->FileInfo().NumberOfRecords());
  std::string Text = Report.File->FileInfo().RawFields().NumberOfRecords();
  Text.erase(0, Text.find_first_not_of(' '));
  Text.erase(Text.find_last_not_of(' ') + 1);
  int64_t Value = 0;
  const auto Result = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  if (Text.empty() || Result.ec != std::errc() || Result.ptr != Text.data() + Text.size()) return "null";
  return std::to_string(Value);
}

// Opens a refused file once more, read-only and lenient, so that its header can be shown.
std::unique_ptr<TCustomBaseEDFFile> ProbeHeaders(const std::string& Name) {
  try {
    auto File = std::make_unique<TEDFFile>();
    File->SetFileName(Name);
    File->SetReadOnly(true);
    File->SetStrict(false);
    File->SetActive(true);
    // Shorter than a main header: there is no header to show, only the error.
    if (File->GetFileSize() < EDFMainHeaderSize) return nullptr;
    return File;
  } catch (const std::exception&) {
    return nullptr;
  }
}

void WriteJson(const TFileReport& Report, std::ostream& Out) {
  Out << "{\"file\":" << JsonString(Report.Name);
  TCustomBaseEDFFile* File = Report.File;
  Out << ",\"status\":" << (File != nullptr ? std::to_string(File->Status()) : std::string("null"));
  Out << ",\"errors\":[";
  for (size_t I = 0; I < Report.Errors.size(); ++I) {
    Out << (I > 0 ? "," : "") << "{\"code\":" << Report.Errors[I].Code
        << ",\"text\":" << JsonString(Report.Errors[I].Text) << "}";
  }
  Out << "]";
  if (File != nullptr) {
    const TCustomEDFFileInfo& Header = File->FileInfo();
    const TEDFFileInfoRaw& Raw = Header.RawFields();
    const IHPDateTime Start = StartOf(Header);
    Out << ",\"version\":" << JsonString(Raw.Version()) << ",\"patient\":" << JsonString(AsStored(Raw.Patient()))
        << ",\"recording\":" << JsonString(AsStored(Raw.Recording()))
        << ",\"startdate\":" << JsonString(Raw.StartDate()) << ",\"starttime\":" << JsonString(Raw.StartTime())
        << ",\"start\":" << (Start ? JsonString(IsoDateTime(Start)) : std::string("null"))
        << ",\"header_bytes\":" << Header.HeaderBytes() << ",\"reserved\":" << JsonString(Header.Reserved())
        << ",\"records\":" << RecordCount(Report)
        << ",\"record_duration\":" << JsonNumber(static_cast<double>(Header.RecordDuration())) << ",\"signals\":[";
    for (int32_t I = 0; I < ListedSignals(Report); ++I) {
      const TCustomEDFSignalInfo& S = File->SignalInfo(I);
      Out << (I > 0 ? "," : "") << "{\"label\":" << JsonString(S.Label())
          << ",\"transducer\":" << JsonString(S.Transducer())
          << ",\"dimension\":" << JsonString(S.GetPhysicalDimension())
          << ",\"physical_min\":" << JsonNumber(S.PhysicalMinimum())
          << ",\"physical_max\":" << JsonNumber(S.PhysicalMaximum()) << ",\"digital_min\":" << S.DigitalMinimum()
          << ",\"digital_max\":" << S.DigitalMaximum() << ",\"prefiltering\":" << JsonString(S.Prefiltering())
          << ",\"samples_per_record\":" << S.SamplesPerRecord()
          << ",\"is_annotation\":" << (IsAnnotations(*File, I) ? "true" : "false") << "}";
    }
    Out << "],\"annotations\":[";
    if (TCustomEDFPlusFile* Plus = AsPlus(File); Plus != nullptr && Report.Probe == nullptr) {
      TEDFplusAnnotationList& List = AllAnnotations(*Plus);
      const int32_t Count = List.Count();
      for (int32_t I = 0; I < Count; ++I) {
        const TEDFPlusAnnotation* A = List.Items(I);
        Out << (I > 0 ? "," : "") << "{\"onset\":" << JsonNumber(static_cast<double>(A->Onset()))
            << ",\"duration\":" << (A->Duration() != 0 ? JsonNumber(static_cast<double>(A->Duration())) : "null")
            << ",\"text\":" << JsonString(A->Text()) << ",\"signal\":" << A->AnnotationSignal() << "}";
      }
    }
    Out << "]";
  }
  Out << "}\n";
}

// "1 signal", "2 signals".
std::string Counted(int32_t Count, const char* Thing) {
  return std::to_string(Count) + " " + Thing + (Count == 1 ? "" : "s");
}

// Seconds as hours, minutes and seconds ("8:00:00"); hours do not wrap.
std::string ClockText(long double Seconds) {
  const auto Whole = static_cast<int64_t>(std::llround(std::max(0.0L, Seconds)));
  char Buffer[32];
  std::snprintf(Buffer, sizeof Buffer, "%lld:%02d:%02d", static_cast<long long>(Whole / 3600),
                static_cast<int>(Whole / 60 % 60), static_cast<int>(Whole % 60));
  return Buffer;
}

void WriteText(const TFileReport& Report, std::ostream& Out) {
  // Every text that comes from the file (or names it) goes through TerminalText.
  const auto T = [](std::string_view Text) { return TerminalText(Text); };
  Out << "File: " << T(Report.Name) << "\n";
  for (const auto& E : Report.Errors) Out << "Error " << E.Code << ": " << T(E.Text) << "\n";
  TCustomBaseEDFFile* File = Report.File;
  if (File == nullptr) return;
  const TCustomEDFFileInfo& Header = File->FileInfo();
  const TEDFFileInfoRaw& Raw = Header.RawFields();
  Out << "Status: " << File->Status() << "\n"
      << "Version: " << T(Raw.Version()) << "\n"
      << "Patient: " << T(AsStored(Raw.Patient())) << "\n"
      << "Recording: " << T(AsStored(Raw.Recording())) << "\n"
      << "Start: " << T(Raw.StartDate()) << " " << T(Raw.StartTime());
  if (const IHPDateTime Start = StartOf(Header)) Out << " (" << IsoDateTime(Start) << ")";
  Out << "\nHeader bytes: " << Header.HeaderBytes() << "\n"
      << "Reserved: " << T(Header.Reserved()) << "\n"
      << "Records: " << RecordCount(Report) << " of " << JsonNumber(static_cast<double>(Header.RecordDuration()))
      << " s\n"
      << "Signals: " << File->SignalCount()
      << (Report.SignalHeadersMissing ? " (their headers are not in the file)" : "") << "\n";
  for (int32_t I = 0; I < ListedSignals(Report); ++I) {
    const TCustomEDFSignalInfo& S = File->SignalInfo(I);
    Out << "  " << I << "\t" << T(S.Label()) << "\t" << T(S.GetPhysicalDimension()) << "\t"
        << JsonNumber(S.PhysicalMinimum()) << ".." << JsonNumber(S.PhysicalMaximum()) << "\t" << S.DigitalMinimum()
        << ".." << S.DigitalMaximum() << "\t" << S.SamplesPerRecord() << "/record\t" << T(S.Prefiltering()) << "\t"
        << T(S.Transducer()) << (IsAnnotations(*File, I) ? "\t(annotations)" : "") << "\n";
  }
  int32_t Annotations = -1;
  if (TCustomEDFPlusFile* Plus = AsPlus(File); Plus != nullptr && Report.Probe == nullptr) {
    TEDFplusAnnotationList& List = AllAnnotations(*Plus);
    Annotations = List.Count();
    Out << "Annotations: " << Annotations << "\n";
    for (int32_t I = 0; I < Annotations; ++I) {
      const TEDFPlusAnnotation* A = List.Items(I);
      Out << "  " << JsonNumber(static_cast<double>(A->Onset())) << "\t"
          << (A->Duration() != 0 ? JsonNumber(static_cast<double>(A->Duration())) : "-") << "\t" << T(A->Text())
          << "\n";
    }
  }
  // A long annotation list scrolls the header away: the last line sums the file up.
  const int32_t Records = std::max(Header.NumberOfRecords(), 0);
  const long double Seconds = Records * std::max(Header.RecordDuration(), 0.0L);
  Out << "Summary: " << Counted(File->SignalCount(), "signal") << ", " << Counted(Records, "record") << ", "
      << JsonNumber(static_cast<double>(Seconds)) << " s of data (" << ClockText(Seconds) << ")";
  if (Annotations >= 0) Out << ", " << Counted(Annotations, "annotation");
  Out << "\n";
}

// The physical values of one signal between Start and End (seconds from the file start),
// read through a one-signal combination: every sample that starts in [Start, End), with
// its start time; an EDF+D file leaves out its gaps.
bool WriteSamples(TCustomEDFFilesList& List, int32_t FileIndex, const TInspectOptions& Options, std::ostream& Out,
                  std::ostream& Err) {
  TCustomBaseEDFFile& File = *List.Files(FileIndex);
  int32_t Signal = -1;
  for (int32_t I = 0; I < File.SignalCount() && Signal < 0; ++I) {
    if (File.SignalInfo(I).Label() == Options.SampleLabel) Signal = I;
  }
  if (Signal < 0 || IsAnnotations(File, Signal)) {
    Err << TerminalText(File.FileName()) << ": no signal labelled \"" << TerminalText(Options.SampleLabel) << "\"\n";
    return false;
  }
  TEDFCombiSamplesSignalArray Array;
  Array.SetFilesList(&List);
  if (Array.AddDefinition(std::to_string(FileIndex) + ":(+" + std::to_string(Signal) + ")") != 0) {
    Err << TerminalText(File.FileName()) << ": signal \"" << TerminalText(Options.SampleLabel) << "\" cannot be read\n";
    return false;
  }
  TEDFSamplesCombiSignal& Combination = Array.SamplesSignal(0);
  Array.SetSampleRangeMode(false);
  Out << "time,value\n";
  if (Combination.SampleFrequency() <= 0) return true;
  // Windows select samples by their centres: half a period later selects them by their starts.
  const long double HalfPeriod = 0.5L / Combination.SampleFrequency();
  const IHPDateTime FileStart = File.FileInfo().GetStartTime();
  Array.SetTimeWindow(THPDateTime::CreateOffset(FileStart, Options.SampleStart + HalfPeriod),
                      THPDateTime::CreateOffset(FileStart, Options.SampleEnd + HalfPeriod));
  int64_t Position = 0;
  do {
    if (Combination.Changed()) {
      Combination.ClearChanged();
      Position = Combination.FirstSample()[0];
    }
    const TEDFCombiSamplesSignalSource& Source = Combination.SamplesSource(0);
    for (int64_t K = 0; K < Combination.SampleCount(); ++K, ++Position) {
      const long double Time = Source.GetSampleTime(Position, true, false)->SecondsSince(FileStart);
      Out << JsonNumber(static_cast<double>(Time)) << "," << JsonNumber(Combination.Samples()[static_cast<size_t>(K)])
          << "\n";
    }
  } while (Array.ReadNext());
  return true;
}

// Reads every sample of every ordinary signal through one combination array; prints the
// count, the sum and the time taken.
void ReadAll(TCustomEDFFilesList& List, int32_t FileIndex, std::ostream& Out) {
  TCustomBaseEDFFile& File = *List.Files(FileIndex);
  const auto Begin = std::chrono::steady_clock::now();
  TEDFCombiSamplesSignalArray Array;
  Array.SetFilesList(&List);
  for (int32_t S = 0; S < File.SignalCount(); ++S) {
    if (!IsAnnotations(File, S)) Array.AddDefinition(std::to_string(FileIndex) + ":(+" + std::to_string(S) + ")");
  }
  int64_t Count = 0;
  TCompensatedSum Sum;
  const IHPDateTime Start = File.FileInfo().GetStartTime();
  IHPDateTime End;
  try {
    End = File.FileInfo().GetRecordsEndTime();
  } catch (const std::exception&) {
  }
  if (Start && End && Array.Count() > 0) {
    Array.SetSampleRangeMode(false);
    Array.SetTimeWindow(Start, End);
    do {
      for (int32_t I = 0; I < Array.Count(); ++I) {
        const TEDFSamplesCombiSignal& Combination = Array.SamplesSignal(I);
        const auto N = static_cast<size_t>(Combination.SampleCount());
        Sum.Add(Combination.Samples().data(), N);
        Count += Combination.SampleCount();
      }
    } while (Array.ReadNext());
  }
  const std::chrono::duration<double> Taken = std::chrono::steady_clock::now() - Begin;
  Out << TerminalText(File.FileName()) << ": " << Count << " samples, sum " << JsonNumber(Sum.Value()) << ", "
      << JsonNumber(Taken.count()) << " s\n";
}

// A number of seconds: finite ("nan" and "inf" read as numbers, but no time lies there).
bool ParseSeconds(const std::string& Text, long double& Value) {
  const char* End = Text.data() + Text.size();
  const auto Result = std::from_chars(Text.data(), End, Value);
  return Result.ec == std::errc() && Result.ptr == End && std::isfinite(Value);
}

}  // namespace

std::string JsonString(std::string_view Text) {
  std::string Out = "\"";
  for (size_t I = 0; I < Text.size();) {
    const auto C = static_cast<unsigned char>(Text[I]);
    if (C < 0x80) {
      switch (C) {
        case '"': Out += "\\\""; break;
        case '\\': Out += "\\\\"; break;
        case '\b': Out += "\\b"; break;
        case '\f': Out += "\\f"; break;
        case '\n': Out += "\\n"; break;
        case '\r': Out += "\\r"; break;
        case '\t': Out += "\\t"; break;
        default:
          if (C < 0x20 || C == 0x7F) {
            AppendUnicodeEscape(Out, C);
          } else {
            Out += static_cast<char>(C);
          }
      }
      ++I;
      continue;
    }
    if (const size_t Length = Utf8SequenceLength(Text, I); Length > 0) {
      if (IsC1InUtf8(Text, I)) {
        AppendUnicodeEscape(Out, static_cast<unsigned char>(Text[I + 1]));
      } else {
        Out.append(Text.substr(I, Length));
      }
      I += Length;
      continue;
    }
    AppendUnicodeEscape(Out, AnsiCharToWide(static_cast<char>(C)));
    ++I;
  }
  return Out + "\"";
}

std::string TerminalText(std::string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  const auto Escape = [&Out](unsigned char C) {
    static constexpr char Hex[] = "0123456789abcdef";
    Out += "\\x";
    Out += Hex[C >> 4];
    Out += Hex[C & 15];
  };
  for (size_t I = 0; I < Text.size();) {
    const auto C = static_cast<unsigned char>(Text[I]);
    if (C < 0x80) {
      if (C < 0x20 || C == 0x7F) {
        Escape(C);
      } else {
        Out += static_cast<char>(C);
      }
      ++I;
    } else if (const size_t Length = Utf8SequenceLength(Text, I); Length > 0) {
      // A well-formed character passes whole, but for the C1 controls U+0080 .. U+009F.
      if (IsC1InUtf8(Text, I)) {
        Escape(C);
        Escape(static_cast<unsigned char>(Text[I + 1]));
      } else {
        Out.append(Text.substr(I, Length));
      }
      I += Length;
    } else {
      // A byte outside well-formed UTF-8 (the 0xFF of a BDF version field, a Windows-1252
      // letter): 80 .. 9F is a C1 control to a terminal that reads bytes as they come, and
      // any other such byte would reach the terminal as a broken character.
      Escape(C);
      ++I;
    }
  }
  return Out;
}

void TCompensatedSum::Add(const double* Values, size_t N) {
  // Four lanes, so that the additions of one block do not wait on each other.
  double Lane[4] = {0, 0, 0, 0};
  size_t I = 0;
  for (; I + 4 <= N; I += 4) {
    Lane[0] += Values[I];
    Lane[1] += Values[I + 1];
    Lane[2] += Values[I + 2];
    Lane[3] += Values[I + 3];
  }
  for (; I < N; ++I) Lane[0] += Values[I];
  AddOne((Lane[0] + Lane[1]) + (Lane[2] + Lane[3]));
}

void TCompensatedSum::AddOne(double Value) {
  // Neumaier: the low part lost by the addition goes to the compensation.
  const double T = FSum + Value;
  if (std::fabs(FSum) >= std::fabs(Value)) {
    FCompensation += (FSum - T) + Value;
  } else {
    FCompensation += (Value - T) + FSum;
  }
  FSum = T;
}

std::string JsonNumber(double Value) {
  if (!std::isfinite(Value)) return "null";
  char Buffer[64];
  const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
  return std::string(Buffer, Result.ptr);
}

std::string Usage() {
  return "usage: edf-inspect [--json] [--read-all] [--samples LABEL START END] [--annotations-on-demand] FILE...\n"
         "       edf-inspect --analyse NAME --signal DEF... [--set KEY=VALUE]... FILE...\n"
         "       edf-inspect --report TEMPLATE [--from SECONDS --to SECONDS] --pdf OUT FILE...\n"
         "Prints the header, signals and annotations of each recording, ending with a summary line;\n"
         "with --analyse the events of an automatic analysis, with --report the sleep report as a PDF file.\n"
         "  --json                   one JSON object per file: header, signals, annotations\n"
         "  --samples L S E          physical values of signal L from S to E seconds as CSV\n"
         "  --read-all               read every sample; print count, sum and time taken\n"
         "  --annotations-on-demand  open without reading every annotation: a record's\n"
         "                           annotations are read when they are first needed\n"
         "  --analyse NAME           run the automatic analysis NAME (LM, SaO2, Resp) over the files\n"
         "                           and print its events as JSON; --signal DEF adds an input (a\n"
         "                           combination such as 0:(3), signal 3 of the first file; Resp takes\n"
         "                           flow=DEF, effort=DEF or sao2=DEF), --set KEY=VALUE a parameter\n"
         "                           (LM: Threshold, Gap, MinimumDuration, MaximumDuration, MergeGap,\n"
         "                           BilateralWindow; SaO2: ValidMinimum, ValidMaximum,\n"
         "                           DesaturationThreshold, DesaturationDurationMin; Resp:\n"
         "                           SaO2ValidMinimum, SaO2ValidMaximum, DesaturationThreshold,\n"
         "                           DesaturationDurationMin)\n"
         "  --report T --pdf OUT     write the sleep report of the files with the report template T\n"
         "                           to the PDF file OUT, as the report dialog does (exit 0 only when\n"
         "                           it was written); the scoring (annotation) file, in whatever order\n"
         "                           the files are given, is of the EDF+ files that hold sleep stages the\n"
         "                           one scorer's file (its name ends in _EXT.edf for the file extension\n"
         "                           EXT of a scorer account, or it holds annotations only, as the file\n"
         "                           scoring makes), so that a recording with stages of its own beside it\n"
         "                           is not taken for it, else the one file that holds stages; when none or\n"
         "                           several are left, they are named and nothing is written;\n"
         "                           the scoring method is the one its header records (SleepScoring=R&K\n"
         "                           or SleepScoring=AASM2007), else the one the settings' SleepAnalysis/Mode\n"
         "                           names, else AASM when N1, N2 or N3 occur, else R&K; the scorer is\n"
         "                           the account of the program settings file whose\n"
         "                           file extension ends the file's name (NAME_EXT.edf), else Unknown;\n"
         "                           --from S --to S: the period in seconds from its start, else lights\n"
         "                           off to lights on, else the whole recorded period; the settings are\n"
         "                           those the program reads (its settings file and the user's, read\n"
         "                           only), such as the epoch SleepAnalysis/EpochDuration names\n"
         "  -h, --help               this text\n";
}

bool ParseArguments(const std::vector<std::string>& Arguments, TInspectOptions& Options, std::string& Error) {
  for (size_t I = 0; I < Arguments.size(); ++I) {
    const std::string& A = Arguments[I];
    if (A == "-h" || A == "--help") {
      Options.Help = true;
    } else if (A == "--json") {
      Options.Json = true;
    } else if (A == "--read-all") {
      Options.ReadAll = true;
    } else if (A == "--annotations-on-demand") {
      Options.AnnotationsOnDemand = true;
    } else if (A == "--samples") {
      if (I + 3 >= Arguments.size()) {
        Error = "--samples needs LABEL START END";
        return false;
      }
      Options.Samples = true;
      Options.SampleLabel = Arguments[I + 1];
      if (!ParseSeconds(Arguments[I + 2], Options.SampleStart)) {
        Error = Format("--samples: START \"%s\" is not a number of seconds", {TerminalText(Arguments[I + 2])});
        return false;
      }
      if (!ParseSeconds(Arguments[I + 3], Options.SampleEnd)) {
        Error = Format("--samples: END \"%s\" is not a number of seconds", {TerminalText(Arguments[I + 3])});
        return false;
      }
      I += 3;
    } else if (A == "--analyse" || A == "--signal" || A == "--set") {
      if (I + 1 >= Arguments.size()) {
        Error = A + " needs a value";
        return false;
      }
      const std::string& Value = Arguments[++I];
      if (A == "--analyse") {
        Options.Analyse = Value;
      } else if (A == "--signal") {
        Options.AnalysisSignals.push_back(Value);
      } else {
        const size_t Equals = Value.find('=');
        if (Equals == std::string::npos || Equals == 0) {
          Error = "--set needs KEY=VALUE";
          return false;
        }
        Options.AnalysisSettings.emplace_back(Value.substr(0, Equals), Value.substr(Equals + 1));
      }
    } else if (A == "--report" || A == "--pdf" || A == "--from" || A == "--to") {
      if (I + 1 >= Arguments.size()) {
        Error = A + " needs a value";
        return false;
      }
      const std::string& Value = Arguments[++I];
      if (A == "--report") {
        Options.ReportTemplate = Value;
      } else if (A == "--pdf") {
        Options.ReportPdf = Value;
      } else {
        long double Seconds = 0;
        if (!ParseSeconds(Value, Seconds)) {
          Error = Format("%s: \"%s\" is not a number of seconds", {A, TerminalText(Value)});
          return false;
        }
        (A == "--from" ? Options.ReportFrom : Options.ReportTo) = Seconds;
      }
    } else if (A.size() > 1 && A[0] == '-' && A != "-") {
      Error = "unknown option " + A;
      return false;
    } else {
      Options.Files.push_back(A);
    }
  }
  if (!Options.Analyse.empty() && Options.AnalysisSignals.empty() && !Options.Help) {
    Error = "--analyse needs at least one --signal";
    return false;
  }
  if (Options.Analyse.empty() && (!Options.AnalysisSignals.empty() || !Options.AnalysisSettings.empty())) {
    Error = "--signal and --set belong to --analyse";
    return false;
  }
  const bool Report = !Options.ReportTemplate.empty();
  if (!Report && (!Options.ReportPdf.empty() || Options.ReportFrom || Options.ReportTo)) {
    Error = "--pdf, --from and --to belong to --report";
    return false;
  }
  if (Report && !Options.Help) {
    if (Options.ReportPdf.empty()) {
      Error = "--report needs --pdf OUT";
      return false;
    }
    if (Options.ReportFrom.has_value() != Options.ReportTo.has_value()) {
      Error = "--from and --to go together";
      return false;
    }
    if (!Options.Analyse.empty() || Options.Samples || Options.ReadAll || Options.Json) {
      Error = "--report stands without --analyse, --samples, --read-all and --json";
      return false;
    }
  }
  if (Options.Files.empty() && !Options.Help) {
    Error = "no files given";
    return false;
  }
  return true;
}

int RunInspect(const TInspectOptions& Options, std::ostream& Out, std::ostream& Err) {
  // The tool has no windows: analyses it runs dispatch no messages.
  SetConsoleProcess(true);
  int ExitCode = 0;
  TEDFFilesList List;
  if (Options.AnnotationsOnDemand) {
    // Only the first and last records' annotations at opening; the rest when walked.
    List.SetPreloadSizeLimit(-1);
    List.SetAnnotationLoadMode(AnnotationsOnDemand);
  } else {
    // Every annotation is read when a file is opened.
    List.SetPreloadSizeLimit(std::numeric_limits<int64_t>::max());
  }
  for (const std::string& Name : Options.Files) {
    TFileReport Report;
    Report.Name = Name;
    try {
      const int32_t Index = List.Add(Name, false, true, false);
      for (size_t I = 0; I < List.Errors().Count(); ++I) Report.Errors.push_back(List.Errors().Message(I));
      if (Index >= 0) {
        Report.File = List.Files(Index);
        if (TCustomEDFPlusFile* Plus = AsPlus(Report.File)) {
          for (size_t I = 0; I < Plus->AnnotationErrors().Count(); ++I) {
            Report.Errors.push_back(Plus->AnnotationErrors().Message(I));
          }
        }
      } else {
        ExitCode = 1;
        Report.Probe = ProbeHeaders(Name);
        Report.File = Report.Probe.get();
        NoteMissingSignalHeaders(Report);
      }
      if (Options.Json) {
        WriteJson(Report, Out);
      } else if (!Options.Samples && !Options.ReadAll && Options.Analyse.empty()) {
        WriteText(Report, Out);
      } else if (Index < 0) {
        // The samples, the sums and the events leave no room for a listing: the refusal goes
        // to the error stream, one line per error.
        for (const auto& E : Report.Errors)
          Err << TerminalText(Name) << ": Error " << E.Code << ": " << TerminalText(E.Text) << "\n";
      }
      if (Index >= 0 && Options.Samples && !WriteSamples(List, Index, Options, Out, Err)) ExitCode = 1;
      if (Index >= 0 && Options.ReadAll) ReadAll(List, Index, Out);
    } catch (const std::exception& E) {
      Err << TerminalText(Name) << ": " << TerminalText(E.what()) << "\n";
      ExitCode = 1;
    }
  }
  if (!Options.Analyse.empty() && ExitCode == 0) {
    try {
      if (!RunAnalysis(List, Options, Out, Err)) ExitCode = 1;
    } catch (const std::exception& E) {
      Err << "--analyse " << TerminalText(Options.Analyse) << ": " << TerminalText(E.what()) << "\n";
      ExitCode = 1;
    }
  }
  return ExitCode;
}

uint8_t ScoringModeOfAnnotations(TCustomEDFplusAnnotationList& List) {
  const TCustomEDFplusAnnotations& Stages = TEDFplusAllSleepAnnotations::Class();
  for (int32_t I = 0; I < List.Count(); ++I) {
    const int32_t Code = Stages.CodeOfText(StripAnnotationTag(List.Items(I)->Text()));
    // 1008 to 1010: "Sleep stage N1", "N2", "N3".
    if (Code >= 1008 && Code <= 1010) return 1;
  }
  return 0;
}

uint8_t DefaultScoringMode(TCustomEDFplusAnnotationList& List) {
  // The method a lab's program or user settings name is the window's too; the built-in default names none here.
  if (HasSettings()) {
    const std::string Named = GetSettings().GetValue(kvSleepAnalysisMode, slProgram | slUser, "");
    if (!Trim(Named).empty()) return IsAASMSleepAnalysisMode() ? 1 : 0;
  }
  return ScoringModeOfAnnotations(List);
}

bool LoadProgramScorers(const std::string& ProgramIniFileName, TManualAnalysisUserList& Scorers, std::string& Error) {
  try {
    // Defaults only, then the program file read-only: nothing is created or written.
    TQuorvelSettingsINIStorage Settings("");
    Settings.LoadLayerFromFile(ProgramIniFileName, slProgram, true);
    Scorers.SetSettingsStore(&Settings);
    const bool Loaded = Scorers.Load(slProgram);
    Scorers.SetSettingsStore(nullptr);
    if (!Loaded) Error = "the scorer accounts cannot be read";
    return Loaded;
  } catch (const std::exception& E) {
    Scorers.SetSettingsStore(nullptr);
    Error = E.what();
    return false;
  }
}

std::string ReportTargetRefusal(const TInspectOptions& Options, const std::vector<std::string>& Others) {
  const std::string& Target = Options.ReportPdf;
  const auto Refusal = [&Target](const char* Why) {
    return "--report: the report cannot be saved as " + TerminalText(Target) + ": that file is " + Why;
  };
  TProtectedFiles Inputs;
  AddProtectedFiles(Inputs, Options.Files, "one of the recordings being reported");
  AddProtectedFiles(Inputs, {Options.ReportTemplate}, "the report template");
  AddProtectedFiles(Inputs, Others, "the settings file the scorers are read from");
  // Beside the inputs, the program's own files: its settings and log, also where they are not there yet.
  const std::string Reason = ForbiddenOutputReason(Target, Inputs, {});
  return Reason.empty() ? Reason : Refusal(Reason.c_str());
}

int RunReport(const TInspectOptions& Options, const TManualAnalysisUserList& Scorers, const TReportWriter& Write,
              std::ostream& Err) {
  // Before anything is opened: nothing may be written over an input.
  if (const std::string Refusal = ReportTargetRefusal(Options); !Refusal.empty()) {
    Err << Refusal << "\n";
    return 1;
  }
  // The report has no windows: its pictures dispatch no messages while they read.
  SetConsoleProcess(true);
  TEDFFilesList List;
  List.SetPreloadSizeLimit(std::numeric_limits<int64_t>::max());
  // The scoring is chosen as the main window's report command chooses it, wherever it stands among the files: a
  // recording with stages of its own beside its scoring file reports the scoring; a recording with events of its
  // own, or a plain EDF hypnogram signal, is never reported as the scoring.
  std::vector<std::string> PlainHypnograms;
  for (const std::string& Name : Options.Files) {
    try {
      const int32_t Index = List.Add(Name, false, true, false);
      if (Index < 0) {
        Err << TerminalText(Name) << ": cannot be opened";
        for (size_t I = 0; I < List.Errors().Count(); ++I)
          Err << (I == 0 ? ": " : "; ") << TerminalText(List.Errors().Message(I).Text);
        Err << "\n";
        return 1;
      }
      TCustomBaseEDFFile* File = List.Files(Index);
      if (AsPlus(File) == nullptr) {
        for (int32_t I = 0; I < File->SignalCount(); ++I)
          if (SameText(File->SignalInfo(I).Label().substr(0, 9), "Hypnogram")) {
            PlainHypnograms.push_back(Name);
            break;
          }
      }
    } catch (const std::exception& E) {
      Err << TerminalText(Name) << ": " << TerminalText(E.what()) << "\n";
      return 1;
    }
  }
  const TReportScoringFile Chosen = ChooseReportScoringFile(List, Scorers);
  if (Chosen.Index < 0 && Chosen.Several.empty()) {
    Err << "--report: no EDF+ file among the files holds sleep-stage annotations to report";
    for (const std::string& Name : PlainHypnograms)
      Err << "; the hypnogram signal of the plain EDF file " << TerminalText(Name) << " is not read";
    Err << "\n";
    return 1;
  }
  if (Chosen.Index < 0) {
    Err << "--report: " << Chosen.Several.size() << (Chosen.SeveralScorers ? " scorers' files" : " files")
        << " hold sleep-stage annotations (";
    for (size_t I = 0; I < Chosen.Several.size(); ++I)
      Err << (I > 0 ? ", " : "") << TerminalText(List.Files(Chosen.Several[I])->FileName());
    Err << "); give only the scoring file among them\n";
    return 1;
  }
  const int32_t AnnotationFile = Chosen.Index;
  TCustomEDFPlusFile& Scoring = *AsPlus(List.Files(AnnotationFile));
  // A scoring whose annotations were not read whole would be reported without what they hold.
  if (const std::string Refusal = UnreadAnnotationsRefusal(Scoring, TAnnotationsUse::Report, false); !Refusal.empty()) {
    Err << "--report: " << TerminalText(Refusal) << "\n";
    return 1;
  }
  const TReportScoring Found = ReportScoringOfFile(Scoring, Scorers, "", DefaultScoringMode(Scoring.Annotations()));
  std::string Error;
  std::vector<std::string> Notes;
  try {
    if (Write(List, AnnotationFile, Found, Error, Notes)) {
      // Said once, beside the report: where the report read overlapping stages as the later one.
      for (const std::string& Note : Notes) Err << "--report: " << TerminalText(Note) << "\n";
      return 0;
    }
  } catch (const std::exception& E) {
    Error = E.what();
  }
  Err << "--report: " << TerminalText(Error) << "\n";
  return 1;
}

}  // namespace quorvel::inspect

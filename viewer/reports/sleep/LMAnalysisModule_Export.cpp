// The leg-movement module's CSV export: one line per report with the patient and the interval histogram's
// bins, appended under the program's file lock so that two reports written at once do not mix their lines.
// Only a file that this export began (its header line) takes lines; a new one is made exclusively.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "foundation/FileOperations.h"
#include "foundation/FileStream.h"
#include "foundation/FileWriter.h"
#include "foundation/log/ApplicationLog.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/reports/framework/EDFplusAnalysisModuleList.h"
#include "viewer/reports/sleep/LMAnalysisModule.h"

namespace quorvel {

namespace {

constexpr int32_t ExportLockAttempts = 20;
const char* const ExportLineEnd = "\r\n";

// "dd-mm-yyyy", with " hh:nn:ss" when WithTime; empty for an unknown (NaN) or impossible date.
std::string ExportDateText(TDateTime Value, bool WithTime) {
  TDateTimeParts P;
  if (!TryDecodeDateTime(Value, P)) return "";
  char Text[64];
  if (WithTime) {
    std::snprintf(Text, sizeof Text, "%02u-%02u-%04u %02u:%02u:%02u", unsigned{P.Day}, unsigned{P.Month},
                  unsigned{P.Year}, unsigned{P.Hour}, unsigned{P.Minute}, unsigned{P.Second});
  } else {
    std::snprintf(Text, sizeof Text, "%02u-%02u-%04u", unsigned{P.Day}, unsigned{P.Month}, unsigned{P.Year});
  }
  return Text;
}

// A double quote inside a quoted CSV field is written twice.
std::string QuotedExportField(const std::string& Text) {
  std::string Result = "\"";
  for (const char C : Text) {
    if (C == '"') Result += '"';
    Result += C;
  }
  return Result + "\"";
}

int32_t DefaultRandomPause() {
  static std::minstd_rand Generator(
      static_cast<std::minstd_rand::result_type>(std::chrono::steady_clock::now().time_since_epoch().count()));
  return static_cast<int32_t>(std::uniform_int_distribution<int32_t>(0, 99)(Generator));
}

void DefaultSleep(int32_t Milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds)); }

}  // namespace

std::string TCustomLMAnalysisModule::ExportHeaderLine() {
  std::string Line = "Id;BirthDate;Name;Gender;RecordingStart;Interval05_2";
  for (int32_t From = 2; From < 100; From += 2)
    Line += ";Interval" + std::to_string(From) + "_" + std::to_string(From + 2);
  // The last bin holds only intervals of exactly 100 s.
  Line += ";Interval100_100";
  return Line + ExportLineEnd;
}

std::string TCustomLMAnalysisModule::ExportDataLine(int32_t Category) const {
  const TLMAnalysisLMIntervalHistogramExportInfo& Info = *FExportInfo;
  std::string Line = Info.PatientId + ";" + ExportDateText(Info.BirthDate, false) + ";" +
                     QuotedExportField(Info.PatientName) + ";" +
                     (Info.Gender == 'F' || Info.Gender == 'M' ? std::string(1, Info.Gender) : std::string()) + ";" +
                     ExportDateText(Info.RecordingStart, true);
  for (const int32_t Count : FBins.at(static_cast<size_t>(Category))) Line += ";" + std::to_string(Count);
  return Line + ExportLineEnd;
}

bool TCustomLMAnalysisModule::IsExportHeader(std::string_view Line) {
  std::string Header = ExportHeaderLine();
  Header.resize(Header.size() - std::char_traits<char>::length(ExportLineEnd));
  // Files begun before the last bin had a column of its own end their header one column earlier.
  constexpr std::string_view LastColumn = ";Interval100_100";
  return Line == Header || Line == std::string_view(Header).substr(0, Header.size() - LastColumn.size());
}

bool TCustomLMAnalysisModule::ExportIntervalHistogram(int32_t Category) {
  if (!FExportInfo || FExportInfo->FileName.empty() || FBins.empty()) return true;
  const std::string& FileName = FExportInfo->FileName;
  // The reason goes into the log and becomes the module's error text, which the report's failure names.
  const auto Refuse = [this](const std::string& Text) {
    ApplicationLog().LogMessage(Text, lcException);
    SetErrorText(Text);
    return false;
  };
  const std::string What = "The LM interval histogram cannot be saved as " + FileName + ": ";
  // Lines appended to a recording, the report template or a settings file would ruin it: such a file, under any
  // name, takes no export, and the report says why.
  TProtectedFiles Protected;
  if (FilesList() != nullptr) AddProtectedFiles(Protected, FilesList()->FileNames(), "open in Quorvel");
  if (ModuleList() != nullptr)
    Protected.insert(Protected.end(), ModuleList()->ProtectedFiles().begin(), ModuleList()->ProtectedFiles().end());
  if (const std::string Refusal = ProtectedTargetRefusal("The LM interval histogram", FileName, Protected);
      !Refusal.empty())
    return Refuse(Refusal);
  try {
    std::unique_ptr<TAppendFile> File;
    for (int32_t Attempt = 1;; ++Attempt) {
      // The file a link at the name leads to is the one written, made when missing (whoever holds the lock
      // first writes the header); a pipe, device or folder is refused unopened.
      // A name the user chose in the settings: the writer refuses the program's own files under any name, also
      // in a process that writes no log.
      File = std::make_unique<TAppendFile>(FileName, ChosenNameOptions(Protected));
      if (!File->IsOpen()) {
        if (const std::string Reason =
                File->ErrorCode() == EPERM ? ChosenNameReason(FileName, Protected) : std::string();
            !Reason.empty())
          return Refuse(std::string(What).append("that file is ").append(Reason));
        std::string Why = What;
        if (File->ErrorCode() == EINVAL)
          Why.append("that file is ").append(NotRegularFileText);
        else
          Why.append(SystemErrorText(File->ErrorCode()));
        return Refuse(Why);
      }
      // The lock every appending writer of the program takes (threshold results too).
      if (File->TryLock()) break;
      const int Error = File->ErrorCode();
      File.reset();
      // Another writer holds the file: the platform's sharing violation, tried again after a pause.
      if (Error != EAGAIN && Error != EACCES && Error != EWOULDBLOCK) return Refuse(What + SystemErrorText(Error));
      if (Attempt >= ExportLockAttempts) return Refuse(What + "another program keeps it locked for writing");
      const int32_t Pause =
          FExportPauses.RandomMilliseconds ? FExportPauses.RandomMilliseconds() : DefaultRandomPause();
      if (FExportPauses.Sleep)
        FExportPauses.Sleep(Pause);
      else
        DefaultSleep(Pause);
    }
    TFileStream* Stream = &File->Stream();
    const int64_t OldSize = Stream->Size();
    std::string Text;
    if (OldSize == 0) {
      // Made just now, here or by another report: it starts with the header.
      Text = ExportHeaderLine();
    } else {
      // Only a histogram of this export takes a line: any other file (a recording, a user's notes) would be
      // spoilt by it.
      const auto HeadSize = static_cast<int64_t>(ExportHeaderLine().size() + 1);
      std::string Head(static_cast<size_t>(std::min(OldSize, HeadSize)), '\0');
      Stream->Seek(0, TSeekOrigin::soBeginning);
      Head.resize(
          static_cast<size_t>(std::max<int64_t>(Stream->Read(Head.data(), static_cast<int64_t>(Head.size())), 0)));
      const size_t LineEnd = Head.find('\n');
      std::string_view First(Head);
      if (LineEnd != std::string::npos)
        First = First.substr(0, LineEnd);
      else if (static_cast<int64_t>(Head.size()) < OldSize)
        First = {};  // longer than any header
      if (!First.empty() && First.back() == '\r') First.remove_suffix(1);
      if (!IsExportHeader(First)) return Refuse(What + "that file is not an LM interval histogram");
      // A last line left without its end (edited by hand) is ended first, so that the new line stands alone.
      char Last = '\n';
      Stream->Seek(OldSize - 1, TSeekOrigin::soBeginning);
      if (Stream->Read(&Last, 1) == 1 && Last != '\n') Text = ExportLineEnd;
    }
    Text += ExportDataLine(Category);
    // A line written in part is taken back by the append, so that the file holds whole lines only.
    if (!File->Append(Text)) return Refuse(What + SystemErrorText(File->ErrorCode()));
    return true;
  } catch (const std::exception& E) {
    ApplicationLog().LogExceptionIn(E, this, "ExportIntervalHistogram", lcException);
    return false;
  }
}

}  // namespace quorvel

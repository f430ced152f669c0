// The leg-movement module's CSV export: one line per report with the patient and the interval histogram's
// bins, appended under the program's file lock so that two reports written at once do not mix their lines.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <random>
#include <thread>

#include "foundation/FileOperations.h"
#include "foundation/FileStream.h"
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

bool TCustomLMAnalysisModule::ExportIntervalHistogram(int32_t Category) {
  if (!FExportInfo || FExportInfo->FileName.empty() || FBins.empty()) return true;
  const std::string& FileName = FExportInfo->FileName;
  // Lines appended to a recording, the report template or a settings file would ruin it: such a file, under any
  // name, takes no export, and the report says why.
  TProtectedFiles Protected;
  if (FilesList() != nullptr) AddProtectedFiles(Protected, FilesList()->FileNames(), "open in Quorvel");
  if (ModuleList() != nullptr)
    Protected.insert(Protected.end(), ModuleList()->ProtectedFiles().begin(), ModuleList()->ProtectedFiles().end());
  if (const std::string Refusal = ProtectedTargetRefusal("The LM interval histogram", FileName, Protected);
      !Refusal.empty()) {
    ApplicationLog().LogMessage(Refusal, lcException);
    SetErrorText(Refusal);
    return false;
  }
  try {
    std::unique_ptr<TFileStream> Stream;
    for (int32_t Attempt = 1;; ++Attempt) {
      // A new file is made empty, never truncated: whoever holds the lock first writes the header.
      const int Created = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
      if (Created < 0) {
        ApplicationLog().LogMessage("Cannot open " + FileName + ": " + SystemErrorText(errno), lcException);
        return false;
      }
      ::close(Created);
      Stream = std::make_unique<TFileStream>(FileName, fmOpenWrite);
      if (Stream->TryLockExclusive()) break;
      const int Error = Stream->LastError();
      Stream.reset();
      // Another writer holds the file: the platform's sharing violation, tried again after a pause.
      if ((Error != EAGAIN && Error != EACCES && Error != EWOULDBLOCK) || Attempt >= ExportLockAttempts) {
        ApplicationLog().LogMessage("Cannot lock " + FileName + ": " + SystemErrorText(Error), lcException);
        return false;
      }
      const int32_t Pause =
          FExportPauses.RandomMilliseconds ? FExportPauses.RandomMilliseconds() : DefaultRandomPause();
      if (FExportPauses.Sleep)
        FExportPauses.Sleep(Pause);
      else
        DefaultSleep(Pause);
    }
    const int64_t OldSize = Stream->Size();
    const std::string Text = (OldSize == 0 ? ExportHeaderLine() : std::string()) + ExportDataLine(Category);
    Stream->Seek(0, TSeekOrigin::soEnd);
    if (Stream->Write(Text.data(), static_cast<int64_t>(Text.size())) != static_cast<int64_t>(Text.size())) {
      ApplicationLog().LogMessage("Cannot write " + FileName + ": " + SystemErrorText(Stream->LastError()),
                                  lcException);
      // Take back a line written in part, so that the file holds whole lines only.
      try {
        Stream->SetSize(OldSize);
      } catch (const std::exception&) {
        // The file keeps the part; the failure is reported all the same.
      }
      return false;
    }
    return true;
  } catch (const std::exception& E) {
    ApplicationLog().LogExceptionIn(E, this, "ExportIntervalHistogram", lcException);
    return false;
  }
}

}  // namespace quorvel

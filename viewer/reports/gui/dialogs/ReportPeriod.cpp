// The report dialog's period and name rules.
#include "viewer/reports/gui/dialogs/ReportPeriod.h"

#include <cmath>

#include "foundation/DateTime.h"
#include "foundation/Format.h"
#include "foundation/Paths.h"
#include "foundation/TextHelpers.h"
#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "viewer/reports/framework/EDFplusAnalysisXMLReportGenerator.h"

namespace quorvel {

namespace {

// Whole-second counts split into a day and a second of that day, which must lie in 0 to 86399 also
// for instants before day 0.
constexpr int64_t SecondsPerDay = 86400;

}  // namespace

int64_t WholeSecondsOf(const IHPDateTime& Value) {
  // The finite test has to come before the cast below, because converting a NaN or an infinity to
  // an integer is undefined.
  if (Value == nullptr || !std::isfinite(Value->DatePart())) return 0;
  const auto Days = static_cast<int64_t>(std::floor(Value->DatePart()));
  return Days * SecondsPerDay + Value->Picoseconds() / PicosecondsPerSecond;
}

int64_t WholeSecondsUpOf(const IHPDateTime& Value) {
  if (Value == nullptr || !std::isfinite(Value->DatePart())) return 0;
  // A remainder of even one picosecond adds a full second, so 10.2 s gives 11 while exactly 10 s
  // stays 10.
  return WholeSecondsOf(Value) + (Value->Picoseconds() % PicosecondsPerSecond != 0 ? 1 : 0);
}

int64_t NearestWholeSecondsOf(const IHPDateTime& Value) { return ClockSecondsOf(Value); }

IHPDateTime DateTimeOfWholeSeconds(int64_t Seconds) {
  // Integer division truncates toward zero, so negative counts are rounded down by hand: -1 gives
  // day -1 with 86399 seconds left, and -86400 gives day -1 with 0.
  const int64_t Days = Seconds >= 0 ? Seconds / SecondsPerDay : -((-Seconds + SecondsPerDay - 1) / SecondsPerDay);
  return THPDateTime::CreateDateSeconds(static_cast<TDateTime>(Days),
                                        static_cast<long double>(Seconds - Days * SecondsPerDay));
}

bool IsReportPeriodValid(int64_t Start, int64_t End, int64_t RecordingStart, int64_t RecordingEnd) {
  return Start >= RecordingStart && Start <= RecordingEnd && End >= RecordingStart && End <= RecordingEnd &&
         End > Start;
}

bool FindLightsOffPeriod(const std::vector<TEDFPlusAnnotation*>& Annotations, long double& LightsOff,
                         long double& LightsOn) {
  const std::string OffText = TextOfCode(2);
  const std::string OnText = TextOfCode(3);
  bool HaveOff = false;
  long double Off = 0;
  bool Found = false;
  long double Best = 0;
  // Marks are paired in list order; nothing is sorted here. With off at 100, on at 400, on at 500,
  // off at 600 and on at 1000, the first pair gives 300, the mark at 500 has no open start, and
  // 600 to 1000 wins with 400.
  for (const TEDFPlusAnnotation* Annotation : Annotations) {
    const std::string Text = StripAnnotationTag(Annotation->Text());
    if (SameText(Text, OffText)) {
      // A second lights-off before any lights-on replaces the first, so the interval runs from the
      // later one.
      HaveOff = true;
      Off = Annotation->Onset();
    } else if (SameText(Text, OnText) && HaveOff) {
      const long double Length = Annotation->Onset() - Off;
      // Best starts at 0, so this strict comparison rejects empty and negative intervals as well
      // as ties. The output arguments are written only here and keep the caller's values when the
      // result is false.
      if (Length > Best) {
        Best = Length;
        LightsOff = Off;
        LightsOn = Annotation->Onset();
        Found = true;
      }
      HaveOff = false;
    }
  }
  return Found;
}

std::string LightsMarksText(const std::vector<TEDFPlusAnnotation*>& Annotations,
                            const std::function<std::string(long double Onset)>& Clock) {
  long double Off = 0;
  long double On = 0;
  if (FindLightsOffPeriod(Annotations, Off, On)) return {};
  const TEDFPlusAnnotation* FirstOff = nullptr;
  const TEDFPlusAnnotation* FirstOn = nullptr;
  for (const TEDFPlusAnnotation* Annotation : Annotations) {
    const std::string Text = StripAnnotationTag(Annotation->Text());
    if (FirstOff == nullptr && SameText(Text, TextOfCode(2))) FirstOff = Annotation;
    if (FirstOn == nullptr && SameText(Text, TextOfCode(3))) FirstOn = Annotation;
  }
  // Both missing is tested first, so each of the next two returns can rely on the other mark being
  // there.
  if (FirstOff == nullptr && FirstOn == nullptr) return "Lights off and lights on are not marked";
  if (FirstOn == nullptr) return "Lights off is marked at " + Clock(FirstOff->Onset()) + ", lights on is not";
  if (FirstOff == nullptr) return "Lights on is marked at " + Clock(FirstOn->Onset()) + ", lights off is not";
  return "Lights on is marked at " + Clock(FirstOn->Onset()) + ", before lights off at " + Clock(FirstOff->Onset());
}

std::string ClockMinutesText(int64_t Seconds) {
  // The remainder of a negative count is negative, hence the added day and second modulo: -60
  // becomes 86340, shown as 23:59. Seconds are dropped, so 22:31:59 reads 22:31.
  const int64_t OfDay = ((Seconds % SecondsPerDay) + SecondsPerDay) % SecondsPerDay;
  return Format("%.2d:%.2d", {static_cast<int32_t>(OfDay / 3600), static_cast<int32_t>(OfDay / 60 % 60)});
}

bool IsPlainTemplateName(const std::string& Name) {
  if (Trim(Name).empty() || Name == "." || Name == "..") return false;
  for (const char C : Name) {
    // Without the cast, bytes above 127, as in UTF-8 letters, would be negative where char is
    // signed and be refused as control characters.
    if (C == '/' || C == '\\' || C == '\0' || static_cast<unsigned char>(C) < 32) return false;
  }
  return true;
}

std::string ProposedReportPdfName(const std::string& Folder, const std::string& RecordingName, int64_t StartSeconds) {
  std::string Name = RecordingName.empty() ? std::string("report") : RecordingName + "_report";
  // Second 0 is a real date, so only negative counts mean that none is known. 172800 is day 2 and
  // adds "_1900-01-01".
  if (StartSeconds >= 0) {
    uint16_t Year = 0, Month = 0, Day = 0;
    DecodeDay(StartSeconds / 86400, Year, Month, Day);
    Name += Format("_%.4d-%.2d-%.2d", {Year, Month, Day});
  }
  Name += ".pdf";
  return Folder.empty() ? Name : PathJoin(Folder, Name);
}

std::string ReportRunFailureText(const TCustomEDFplusAnalysisXMLReportGenerator& Generator,
                                 const std::string& Separator) {
  const std::string Failures = Generator.FailureText(Separator);
  return "The report cannot be made for this period: " +
         (Failures.empty() ? std::string("the application log says why") : Failures);
}

}  // namespace quorvel

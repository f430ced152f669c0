// Writing the threshold results: the line format and the append through a whole-file replacement.
#include "viewer/analyses/core/threshold/ThresholdResultFile.h"

#include <filesystem>
#include <system_error>

#include "foundation/Exceptions.h"
#include "foundation/FileStream.h"
#include "foundation/Format.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/ReplaceFile.h"

namespace quorvel {

namespace {

// Text inside a quoted field: a quote is doubled so that the field ends where it should.
std::string QuotedField(const std::string& Text) {
  std::string Result = "\"";
  for (const char C : Text) {
    Result += C;
    if (C == '"') Result += '"';
  }
  return Result + "\"";
}

std::string ResultNumber(double Value) {
  return FloatToStrF(Value, TFloatFormat::ffGeneral, 18, 0, EnglishFormatSettings());
}

std::string ResultTime(const IHPDateTime& Time) {
  return HPDateTimeToStrFS("dd.mm.yyyy hh:nn:ss", Time, EnglishFormatSettings(), -1);
}

// The whole content of an existing file; false with Error when it cannot be read.
bool ReadExisting(const std::string& FileName, std::string& Content, std::string& Error) {
  try {
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyNone);
    const int64_t Size = Stream.Size();
    Content.resize(static_cast<size_t>(Size));
    if (Size > 0 && Stream.Read(Content.data(), Size) != Size) {
      Error = Format("Unable to read \"%s\"", {FileName});
      return false;
    }
    return true;
  } catch (const std::exception& E) {
    Error = E.what();
    return false;
  }
}

}  // namespace

std::string ThresholdResultLineText(const TThresholdResultLine& Line) {
  return QuotedField(Line.FileName) + "," + QuotedField(Line.Label) + "," + QuotedField(Line.Combination) + "," +
         QuotedField(ResultTime(Line.Start)) + "," + QuotedField(ResultTime(Line.End)) + "," +
         ResultNumber(Line.ThresholdMax) + "," + ResultNumber(Line.TimeExcessUpper) + "," +
         ResultNumber(Line.AreaExcessUpper) + "," + ResultNumber(Line.ThresholdMin) + "," +
         ResultNumber(Line.TimeExcessLower) + "," + ResultNumber(Line.AreaExcessLower) + "," +
         QuotedField(Line.Dimension + "*s");
}

bool AppendThresholdResults(const std::string& FileName, const std::vector<TThresholdResultLine>& Lines,
                            std::string& Error) {
  std::string Content;
  std::error_code Missing;
  if (std::filesystem::exists(FileName, Missing)) {
    if (!ReadExisting(FileName, Content, Error)) return false;
    if (!Content.empty() && Content.back() != '\n') Content += "\r\n";
  } else {
    Content = std::string(ThresholdResultHeader) + "\r\n";
  }
  for (const TThresholdResultLine& Line : Lines) Content += ThresholdResultLineText(Line) + "\r\n";
  if (!ReplaceFileContents(FileName, Content)) {
    Error = Format("Unable to write \"%s\"", {FileName});
    return false;
  }
  return true;
}

}  // namespace quorvel

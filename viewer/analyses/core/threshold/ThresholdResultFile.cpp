// Writing the threshold results: the line format, the check that a file holds such results, and the append
// under the lock every appending writer takes.
#include "viewer/analyses/core/threshold/ThresholdResultFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "foundation/Exceptions.h"
#include "foundation/FileStream.h"
#include "foundation/Format.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/FileWriter.h"

namespace quorvel {

namespace {

std::string RefusalText(const std::string& FileName, const std::string& Why) {
  return "The results cannot be saved as " + FileName + ": " + Why;
}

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

// Up to Limit bytes of Handle from its start (the whole file without a limit); false when a read fails.
bool ReadAll(int Handle, std::string& Content, size_t Limit = std::string::npos) {
  Content.clear();
  char Buffer[65536];
  while (Content.size() < Limit) {
    const ssize_t N = ::read(Handle, Buffer, std::min(sizeof Buffer, Limit - Content.size()));
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) return false;
    if (N == 0) break;
    Content.append(Buffer, static_cast<size_t>(N));
  }
  return true;
}

// Up to Limit bytes of an existing file (a link followed); false with Error when it cannot be read.
bool ReadExisting(const std::string& FileName, std::string& Content, std::string& Error,
                  size_t Limit = std::string::npos) {
  std::string Reason;
  const int Handle = OpenRegularFile(FileName, O_RDONLY, Reason);
  if (Handle < 0) {
    Error = RefusalText(FileName, Reason == NotRegularFileText ? "that file is " + Reason : Reason);
    return false;
  }
  const bool Ok = ReadAll(Handle, Content, Limit);
  ::close(Handle);
  if (!Ok) Error = Format("Unable to read \"%s\"", {FileName});
  return Ok;
}

// Whether Content is empty or starts with the header line (ended or not).
bool IsThresholdResultContent(std::string_view Content) {
  if (Content.empty()) return true;
  const std::string_view Header = ThresholdResultHeader;
  if (Content.substr(0, Header.size()) != Header) return false;
  const std::string_view Rest = Content.substr(Header.size());
  return Rest.empty() || Rest.front() == '\n' || Rest.substr(0, 2) == "\r\n";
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

std::string ThresholdTargetRefusal(const std::string& FileName) {
  struct stat Info {};
  // A name that leads nowhere yet is made by the writer, also the file a link at it names.
  if (::stat(FileName.c_str(), &Info) != 0 && errno == ENOENT) return {};
  // The header line and its end are enough to tell.
  std::string Head;
  std::string Error;
  if (!ReadExisting(FileName, Head, Error, std::char_traits<char>::length(ThresholdResultHeader) + 2)) return Error;
  return IsThresholdResultContent(Head) ? std::string() : RefusalText(FileName, ThresholdForeignFileReason);
}

bool AppendThresholdResults(const std::string& FileName, const std::vector<TThresholdResultLine>& Lines,
                            std::string& Error) {
  std::string Added;
  for (const TThresholdResultLine& Line : Lines) Added += ThresholdResultLineText(Line) + "\r\n";
  // The file a link at the name leads to is the one written, made when missing; the lock is the one every
  // appending writer takes, so that two runs never lose each other's lines.
  // The name is the user's: never an open file nor one of the program's own files.
  TAppendFile File(FileName, ChosenNameOptions());
  if (!File.IsOpen()) {
    if (const std::string Reason = File.ErrorCode() == EPERM ? ChosenNameReason(FileName) : std::string();
        !Reason.empty())
      Error = RefusalText(FileName, "that file is " + Reason);
    else
      Error = File.ErrorCode() == EINVAL ? RefusalText(FileName, std::string("that file is ") + NotRegularFileText)
                                         : RefusalText(FileName, SystemErrorText(File.ErrorCode()));
    return false;
  }
  std::string Content;
  if (!File.Lock() || !File.ReadAll(Content)) {
    Error = File.Error();
    return false;
  }
  // Lines added to anything but a file of these results (a user's notes, a recording) would spoil it.
  if (!IsThresholdResultContent(Content)) {
    Error = RefusalText(FileName, ThresholdForeignFileReason);
    return false;
  }
  std::string Text;
  if (Content.empty()) Text = std::string(ThresholdResultHeader) + "\r\n";
  // A last line left without its end (edited by hand) is ended first, so that the new line stands alone.
  if (!Content.empty() && Content.back() != '\n') Text = "\r\n";
  // A row cut short by a full disk is taken back by the append: the file holds whole rows only.
  if (!File.Append(Text + Added)) {
    Error = File.Error();
    return false;
  }
  return true;
}

}  // namespace quorvel

// The log client behind the application log: it writes each message as one text line
// to the destinations named by a destination text, such as
//   "Viewer,File[Path=/x/ApplicationLog.txt;MaxSize=100;MaxParts=5],TCP[Host=h;Port=p]"
// "Viewer" is the live view (standard error), "File" a text file kept in size-limited
// parts, "TCP" a connection that receives the lines. Writing never fails towards the
// caller: a destination that cannot be written drops the line (the file says so on
// standard error).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorvel {

class TAppendFile;

// The kinds of log messages.
enum class TLogMessageKind { Info, Warning, Error, Note, EnterMethod, ExitMethod };

// The port of a TCP destination that names none.
inline constexpr uint16_t DefaultLogTcpPort = 5170;

// One place that receives log lines (each without its line break).
class TLogDestination {
 public:
  virtual ~TLogDestination() = default;
  virtual void WriteLine(const std::string& Line) = 0;
};

// Standard error.
class TViewerLogDestination final : public TLogDestination {
 public:
  void WriteLine(const std::string& Line) override;
};

// A text file of at most MaxSizeKB kilobytes; when a line would make it larger, the
// parts move one place up ("ApplicationLog.txt" becomes "ApplicationLog.1.txt", and
// so on), keeping MaxParts files in all, and a new file starts. The folder must exist.
// Only plain files are moved or removed: when any of the names is something else (the
// log's name a link to a file elsewhere, a part a link or a folder) or a step of the
// move fails, the parts are kept as they are from then on, the file at the log's name
// grows past its size, and a warning line in it says why, once.
// A line that cannot be written (a full disk, a file that cannot be opened) is said on
// standard error, once until a line is written again. A line the disk cut short stays
// as it is (other programs append to the file without a lock, so nothing is cut off
// again); the next line then starts with a line break of its own.
class TFileLogDestination final : public TLogDestination {
 public:
  TFileLogDestination(std::string Path, int64_t MaxSizeKB, int32_t MaxParts);
  ~TFileLogDestination() override;
  TFileLogDestination(const TFileLogDestination&) = delete;
  TFileLogDestination& operator=(const TFileLogDestination&) = delete;
  void WriteLine(const std::string& Line) override;

  // The name of part Index (0: the current file).
  std::string PartName(int32_t Index) const;
  int32_t MaxParts() const { return FMaxParts; }

 private:
  // Moves the parts one place up; empty when done, else why nothing more moves.
  std::string Rotate();
  // Whether the open file ends inside a line (its last byte is no line break).
  bool EndsInsideALine();
  // Says on standard error that lines are lost, once until a line is written again.
  void SayLost(const std::string& Error);
  std::string FPath;
  int64_t FMaxBytes;
  int32_t FMaxParts;
  std::unique_ptr<TAppendFile> FFile;
  // Why the parts are kept as they are; empty while they move up.
  std::string FKeptBecause;
  // The last append failed: it may have left part of its line at the file's end.
  bool FLastCut = false;
  // A failure was said on standard error and no line has been written since.
  bool FLossSaid = false;
};

// A TCP connection to Host:Port, opened on the first line and again after a failure
// (at most once every RetryInterval). Each line is sent followed by LF. A peer that
// does not take a line within a short time loses the connection.
class TTcpLogDestination final : public TLogDestination {
 public:
  TTcpLogDestination(std::string Host, uint16_t Port);
  ~TTcpLogDestination() override;
  TTcpLogDestination(const TTcpLogDestination&) = delete;
  TTcpLogDestination& operator=(const TTcpLogDestination&) = delete;
  void WriteLine(const std::string& Line) override;

  static constexpr std::chrono::milliseconds ConnectTimeout{1000};
  static constexpr std::chrono::milliseconds SendTimeout{250};
  static constexpr std::chrono::seconds RetryInterval{10};

 private:
  bool Connect();
  void Disconnect();
  std::string FHost;
  uint16_t FPort;
  int FSocket = -1;
  std::chrono::steady_clock::time_point FNextAttempt{};
};

class TLogClient {
 public:
  TLogClient() = default;
  TLogClient(const TLogClient&) = delete;
  TLogClient& operator=(const TLogClient&) = delete;

  // Replaces the destinations by those the text names; unknown parts are ignored.
  void SetDestinationDetails(const std::string& Details);
  const std::string& DestinationDetails() const { return FDetails; }
  // The files the file destinations write, every part of each.
  std::vector<std::string> FileNames();
  // Adds a destination of the caller's own (tests, a window that shows the log).
  void AddDestination(std::unique_ptr<TLogDestination> Destination);
  // A disabled client sends nothing. Enabled after creation.
  void SetEnabled(bool Value) { FEnabled = Value; }
  bool Enabled() const { return FEnabled; }

  void Send(TLogMessageKind Kind, const std::string& Text);
  void EnterMethod(const std::string& Name);
  void ExitMethod(const std::string& Name);

  // The line of a message: local time, kind, the nesting indent of the traced methods
  // and the text, whose further lines follow indented by a tab.
  static std::string FormatLine(std::chrono::system_clock::time_point Time, TLogMessageKind Kind, int32_t Depth,
                                const std::string& Text);

 private:
  void Write(TLogMessageKind Kind, const std::string& Text);

  std::mutex FLock;
  std::string FDetails;
  std::vector<std::unique_ptr<TLogDestination>> FDestinations;
  std::atomic<bool> FEnabled{true};
  int32_t FDepth = 0;
};

// The parts of a destination text: each kind with its parameters ("File" with
// {"Path", ...}). Commas inside brackets do not split.
struct TLogDestinationSpec {
  std::string Kind;
  std::vector<std::pair<std::string, std::string>> Params;
  std::string Param(const std::string& Name) const;
};
std::vector<TLogDestinationSpec> ParseLogDestinations(const std::string& Details);

}  // namespace quorvel

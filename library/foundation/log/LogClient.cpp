// The log client and its three kinds of destination.
#include "foundation/log/LogClient.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "foundation/FileWriter.h"
#include "foundation/NumberFormat.h"
#include "foundation/Paths.h"
#include "foundation/TextHelpers.h"
#include "foundation/settings/IniDocument.h"

namespace quorvel {

namespace {

const char* KindText(TLogMessageKind Kind) {
  switch (Kind) {
    case TLogMessageKind::Info: return "Info";
    case TLogMessageKind::Warning: return "Warning";
    case TLogMessageKind::Error: return "Error";
    case TLogMessageKind::Note: return "Note";
    case TLogMessageKind::EnterMethod: return "Enter";
    case TLogMessageKind::ExitMethod: return "Exit";
  }
  return "Info";
}

// Writes all of Data to a descriptor; false on an error.
bool WriteAll(int Fd, const std::string& Data) {
  size_t Done = 0;
  while (Done < Data.size()) {
    const ssize_t N = ::write(Fd, Data.data() + Done, Data.size() - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return false;
    Done += static_cast<size_t>(N);
  }
  return true;
}

int PollFor(int Fd, short Events, std::chrono::milliseconds Timeout) {
  pollfd P{Fd, Events, 0};
  int R;
  do {
    R = ::poll(&P, 1, static_cast<int>(Timeout.count()));
  } while (R < 0 && errno == EINTR);
  return R > 0 ? P.revents : 0;
}

}  // namespace

// Destinations

void TViewerLogDestination::WriteLine(const std::string& Line) { WriteAll(STDERR_FILENO, Line + "\n"); }

TFileLogDestination::TFileLogDestination(std::string Path, int64_t MaxSizeKB, int32_t MaxParts)
    : FPath(std::move(Path)), FMaxBytes(MaxSizeKB > 0 ? MaxSizeKB * 1024 : 0), FMaxParts(MaxParts > 0 ? MaxParts : 1) {}

TFileLogDestination::~TFileLogDestination() = default;

std::string TFileLogDestination::PartName(int32_t Index) const {
  if (Index == 0) return FPath;
  const std::string Folder = ExtractFilePath(FPath);
  const std::string Name = ExtractFileName(FPath);
  const size_t Dot = Name.rfind('.');
  const std::string Stem = Dot == std::string::npos || Dot == 0 ? Name : Name.substr(0, Dot);
  const std::string Ext = Dot == std::string::npos || Dot == 0 ? std::string() : Name.substr(Dot);
  return Folder + Stem + "." + std::to_string(Index) + Ext;
}

std::string TFileLogDestination::Rotate() {
  // Only plain files move up or go: a link at any of the names (the log's own name too) stays, and so
  // does every part, since moving the others past it would delete history while the file at the link
  // keeps growing.
  for (int32_t I = 0; I < FMaxParts; ++I) {
    const std::string Name = PartName(I);
    struct stat Info {};
    if (::lstat(Name.c_str(), &Info) != 0) {
      if (errno == ENOENT) continue;
      return "\"" + Name + "\": " + SystemErrorText(errno);
    }
    if (S_ISLNK(Info.st_mode)) return "\"" + Name + "\" is a symbolic link";
    if (!S_ISREG(Info.st_mode)) return "\"" + Name + "\" is " + NotRegularFileText;
  }
  FFile.reset();
  // A step that fails stops the rest: what has not moved yet keeps its place.
  std::string Error;
  if (!RemoveFile(PartName(FMaxParts - 1), Error) && errno != ENOENT) return Error;
  for (int32_t I = FMaxParts - 1; I >= 1; --I)
    if (!RenameFile(PartName(I - 1), PartName(I), Error) && errno != ENOENT) return Error;
  return {};
}

void TFileLogDestination::WriteLine(const std::string& Line) {
  std::string Data = Line + "\n";
  // Another program may share the file: its size is asked each time.
  struct stat St {};
  if (FMaxBytes > 0 && FKeptBecause.empty() && ::stat(FPath.c_str(), &St) == 0 && St.st_size > 0 &&
      St.st_size + static_cast<int64_t>(Data.size()) > FMaxBytes) {
    FKeptBecause = Rotate();
    // Said once, in the log itself: from now on it grows past its size and its parts stay as they are.
    if (!FKeptBecause.empty())
      Data =
          TLogClient::FormatLine(std::chrono::system_clock::now(), TLogMessageKind::Warning, 0,
                                 "The log is not rotated any more, its parts are kept as they are: " + FKeptBecause) +
          "\n" + Data;
  }
  if (FFile && (::fstat(FFile->Stream().Handle(), &St) != 0 || St.st_nlink == 0)) FFile.reset();
  // The log is the program's own document: a link at its name is followed; a pipe or a device there is
  // never opened. A line is not flushed to disk on its own.
  if (!FFile) FFile = std::make_unique<TAppendFile>(FPath);
  if (!FFile->IsOpen()) {
    SayLost(FFile->Error());
    FFile.reset();
    return;
  }
  // What a failed append left of its line stays (a cut could take another writer's line away): the next line
  // starts on a line of its own, also when the file was written since.
  if (FLastCut && EndsInsideALine()) Data.insert(0, "\n");
  FLastCut = !FFile->Append(Data, false);
  if (FLastCut) {
    SayLost(FFile->Error());
  } else {
    FLossSaid = false;
  }
}

bool TFileLogDestination::EndsInsideALine() {
  const int Handle = FFile->Stream().Handle();
  struct stat St {};
  if (::fstat(Handle, &St) != 0 || St.st_size <= 0) return false;
  char Last = '\n';
  ssize_t N;
  do {
    N = ::pread(Handle, &Last, 1, St.st_size - 1);
  } while (N < 0 && errno == EINTR);
  // A file that cannot be read at its end gets the line break: an empty line is the lesser harm.
  return N != 1 || Last != '\n';
}

void TFileLogDestination::SayLost(const std::string& Error) {
  if (FLossSaid) return;
  FLossSaid = true;
  WriteAll(STDERR_FILENO,
           "The application log lost a line: " + Error + ". Lines are lost until the log can be written again.\n");
}

TTcpLogDestination::TTcpLogDestination(std::string Host, uint16_t Port) : FHost(std::move(Host)), FPort(Port) {}

TTcpLogDestination::~TTcpLogDestination() { Disconnect(); }

void TTcpLogDestination::Disconnect() {
  if (FSocket >= 0) ::close(FSocket);
  FSocket = -1;
}

bool TTcpLogDestination::Connect() {
  const auto Now = std::chrono::steady_clock::now();
  if (Now < FNextAttempt) return false;
  FNextAttempt = Now + RetryInterval;
  addrinfo Hints{};
  Hints.ai_family = AF_UNSPEC;
  Hints.ai_socktype = SOCK_STREAM;
  addrinfo* List = nullptr;
  if (::getaddrinfo(FHost.c_str(), std::to_string(FPort).c_str(), &Hints, &List) != 0) return false;
  for (addrinfo* A = List; A != nullptr && FSocket < 0; A = A->ai_next) {
    const int S = ::socket(A->ai_family, A->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, A->ai_protocol);
    if (S < 0) continue;
    bool Ok = ::connect(S, A->ai_addr, A->ai_addrlen) == 0;
    if (!Ok && errno == EINPROGRESS && (PollFor(S, POLLOUT, ConnectTimeout) & POLLOUT) != 0) {
      int Error = 0;
      socklen_t Len = sizeof Error;
      Ok = ::getsockopt(S, SOL_SOCKET, SO_ERROR, &Error, &Len) == 0 && Error == 0;
    }
    if (Ok) {
      FSocket = S;
    } else {
      ::close(S);
    }
  }
  ::freeaddrinfo(List);
  return FSocket >= 0;
}

void TTcpLogDestination::WriteLine(const std::string& Line) {
  if (FSocket < 0 && !Connect()) return;
  const std::string Data = Line + "\n";
  size_t Done = 0;
  while (Done < Data.size()) {
    const ssize_t N = ::send(FSocket, Data.data() + Done, Data.size() - Done, MSG_NOSIGNAL);
    if (N > 0) {
      Done += static_cast<size_t>(N);
      continue;
    }
    const bool Retry = N < 0 && (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) &&
                                                    (PollFor(FSocket, POLLOUT, SendTimeout) & POLLOUT) != 0));
    if (!Retry) {
      // The peer is gone or does not read: the line is lost, the next one reconnects.
      Disconnect();
      return;
    }
  }
}

// Destination texts

std::string TLogDestinationSpec::Param(const std::string& Name) const {
  for (const auto& [Key, Value] : Params) {
    if (SameTextAscii(Key, Name)) return Value;
  }
  return {};
}

std::vector<TLogDestinationSpec> ParseLogDestinations(const std::string& Details) {
  std::vector<std::string> Parts;
  std::string Part;
  int Depth = 0;
  for (char C : Details) {
    if (C == '[') ++Depth;
    if (C == ']' && Depth > 0) --Depth;
    if (C == ',' && Depth == 0) {
      Parts.push_back(Part);
      Part.clear();
    } else {
      Part += C;
    }
  }
  Parts.push_back(Part);
  std::vector<TLogDestinationSpec> Specs;
  for (const std::string& Raw : Parts) {
    const std::string P = Trim(Raw);
    if (P.empty()) continue;
    TLogDestinationSpec Spec;
    const size_t Open = P.find('[');
    Spec.Kind = Trim(std::string_view(P).substr(0, Open));
    if (Open != std::string::npos) {
      const size_t Close = P.rfind(']');
      const std::string Inner =
          P.substr(Open + 1, Close == std::string::npos || Close < Open ? std::string::npos : Close - Open - 1);
      size_t Start = 0;
      while (Start <= Inner.size()) {
        size_t End = Inner.find(';', Start);
        if (End == std::string::npos) End = Inner.size();
        const std::string Item = Inner.substr(Start, End - Start);
        const size_t Eq = Item.find('=');
        if (Eq != std::string::npos) Spec.Params.emplace_back(Trim(Item.substr(0, Eq)), Trim(Item.substr(Eq + 1)));
        Start = End + 1;
      }
    }
    Specs.push_back(std::move(Spec));
  }
  return Specs;
}

// TLogClient

void TLogClient::SetDestinationDetails(const std::string& Details) {
  std::vector<std::unique_ptr<TLogDestination>> Destinations;
  for (const TLogDestinationSpec& Spec : ParseLogDestinations(Details)) {
    if (SameTextAscii(Spec.Kind, "Viewer")) {
      Destinations.push_back(std::make_unique<TViewerLogDestination>());
    } else if (SameTextAscii(Spec.Kind, "File")) {
      const std::string Path = Spec.Param("Path");
      if (Path.empty()) continue;
      Destinations.push_back(std::make_unique<TFileLogDestination>(Path, StrToInt64Def(Spec.Param("MaxSize"), 0),
                                                                   StrToIntDef(Spec.Param("MaxParts"), 1)));
    } else if (SameTextAscii(Spec.Kind, "TCP")) {
      std::string Host = Spec.Param("Host");
      int32_t Port = StrToIntDef(Spec.Param("Port"), DefaultLogTcpPort);
      // "host:port" names the port too (one colon only, so IPv6 addresses stay whole).
      const size_t Colon = Host.find(':');
      if (Colon != std::string::npos && Host.find(':', Colon + 1) == std::string::npos) {
        Port = StrToIntDef(Host.substr(Colon + 1), Port);
        Host.resize(Colon);
      }
      if (Host.empty() || Port <= 0 || Port > 65535) continue;
      Destinations.push_back(std::make_unique<TTcpLogDestination>(Host, static_cast<uint16_t>(Port)));
    }
  }
  std::lock_guard<std::mutex> Guard(FLock);
  FDetails = Details;
  FDestinations = std::move(Destinations);
}

std::vector<std::string> TLogClient::FileNames() {
  std::lock_guard<std::mutex> Guard(FLock);
  std::vector<std::string> Names;
  for (const auto& Destination : FDestinations)
    if (const auto* File = dynamic_cast<const TFileLogDestination*>(Destination.get()); File != nullptr)
      for (int32_t Part = 0; Part < File->MaxParts(); ++Part) Names.push_back(File->PartName(Part));
  return Names;
}

void TLogClient::AddDestination(std::unique_ptr<TLogDestination> Destination) {
  std::lock_guard<std::mutex> Guard(FLock);
  FDestinations.push_back(std::move(Destination));
}

std::string TLogClient::FormatLine(std::chrono::system_clock::time_point Time, TLogMessageKind Kind, int32_t Depth,
                                   const std::string& Text) {
  const std::time_t Seconds = std::chrono::system_clock::to_time_t(Time);
  const auto Millis = std::chrono::duration_cast<std::chrono::milliseconds>(Time.time_since_epoch()).count() % 1000;
  std::tm Local{};
  ::localtime_r(&Seconds, &Local);
  char Stamp[40];
  std::snprintf(Stamp, sizeof Stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d", Local.tm_year + 1900, Local.tm_mon + 1,
                Local.tm_mday, Local.tm_hour, Local.tm_min, Local.tm_sec, static_cast<int>(Millis < 0 ? 0 : Millis));
  std::string Line =
      std::string(Stamp) + " " + KindText(Kind) + " " + std::string(2 * static_cast<size_t>(std::max(Depth, 0)), ' ');
  const std::vector<std::string> Lines = SplitTextLines(Text);
  for (size_t I = 0; I < Lines.size(); ++I) {
    if (I > 0) Line += "\n\t";
    Line += Lines[I];
  }
  return Line;
}

void TLogClient::Write(TLogMessageKind Kind, const std::string& Text) {
  if (!FEnabled) return;
  std::lock_guard<std::mutex> Guard(FLock);
  if (Kind == TLogMessageKind::ExitMethod && FDepth > 0) --FDepth;
  const std::string Line = FormatLine(std::chrono::system_clock::now(), Kind, FDepth, Text);
  if (Kind == TLogMessageKind::EnterMethod) ++FDepth;
  for (const auto& D : FDestinations) D->WriteLine(Line);
}

void TLogClient::Send(TLogMessageKind Kind, const std::string& Text) { Write(Kind, Text); }
void TLogClient::EnterMethod(const std::string& Name) { Write(TLogMessageKind::EnterMethod, Name); }
void TLogClient::ExitMethod(const std::string& Name) { Write(TLogMessageKind::ExitMethod, Name); }

}  // namespace quorvel

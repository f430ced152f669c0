// The application log: categories, message texts and the global log object.
#include "foundation/log/ApplicationLog.h"

#include <filesystem>
#include <mutex>
#include <typeinfo>

#include "foundation/Exceptions.h"
#include "foundation/NumberFormat.h"
#include "foundation/Paths.h"
#include "foundation/Persistent.h"
#include "foundation/Placeholders.h"
#include "foundation/log/ApplicINI.h"
#include "platform/os/PlatformOS.h"

namespace quorvel {

// TAppLogMethodTracer

TAppLogMethodTracer::TAppLogMethodTracer(TCustomApplicationLogBase& Log, std::string Name)
    : FLog(Log), FName(std::move(Name)) {
  // The tracer keeps a reference to the log and a copy of the name for the destructor, so the log
  // has to outlive it.
  FLog.EnterMethod(FName, lcMethodTrace);
}

TAppLogMethodTracer::~TAppLogMethodTracer() { FLog.ExitMethod(FName, lcMethodTrace); }

// TCustomApplicationLogBase

TCustomApplicationLogBase::TCustomApplicationLogBase() : FFormatSettings(EnglishFormatSettings()) {}

bool TCustomApplicationLogBase::IsCategoryEnabled(uint16_t Category) const {
  // Every bit of Category must be switched on, not just one: with FCategories 3, the categories 1,
  // 2 and 3 pass but 4 and 6 do not. lcAlways passes even when all categories are off.
  return (FCategories != 0 && (FCategories & Category) == Category) || Category == lcAlways;
}

void TCustomApplicationLogBase::SendMessage(const std::string& Text, uint16_t Category) {
  if (IsCategoryEnabled(Category)) DoSendMessage(Text);
}

void TCustomApplicationLogBase::LogFormat(std::string_view Fmt, std::initializer_list<TVarRec> Args,
                                          uint16_t Category) {
  // Checked before formatting, so a message that is switched off costs no text building.
  if (!IsCategoryEnabled(Category)) return;
  // The settings are the English ones taken in the constructor, so numbers look the same in a log
  // whatever the user's locale.
  LogMessage(Format(Fmt, Args, FFormatSettings), Category);
}

void TCustomApplicationLogBase::LogValue(const std::string& Value, const std::string& Name, uint16_t Category) {
  if (!IsCategoryEnabled(Category)) return;
  // A value "5" named "Count" is written as "Count=5"; without a name only the value appears.
  DoSendMessage(Name.empty() ? Value : Name + "=" + Value);
}

void TCustomApplicationLogBase::LogBoolean(bool Value, const std::string& Name, uint16_t Category) {
  LogValue(Value ? "True" : "False", Name, Category);
}

void TCustomApplicationLogBase::LogInteger(int64_t Value, const std::string& Name, uint16_t Category) {
  LogValue(IntToStr(Value), Name, Category);
}

void TCustomApplicationLogBase::LogObjectClass(const TObject* Obj, const std::string& Prefix, uint16_t Category) {
  // The line has to pass two checks: the caller's category here and lcObjectCheck in SendMessage
  // below.
  if (!IsCategoryEnabled(Category)) return;
  const std::string Lead = Prefix.empty() ? std::string() : Prefix + ": ";
  // "ClasName" is the text the log has always written.
  SendMessage(Obj != nullptr ? Lead + "ClasName=" + ObjectClassName(Obj) : Lead + "Object reference is nil.",
              lcObjectCheck);
}

void TCustomApplicationLogBase::EnterMethod(const std::string& Name, uint16_t Category) {
  if (IsCategoryEnabled(Category)) DoEnterMethod(Name);
}

void TCustomApplicationLogBase::ExitMethod(const std::string& Name, uint16_t Category) {
  if (IsCategoryEnabled(Category)) DoExitMethod(Name);
}

void TCustomApplicationLogBase::LogException(const std::exception& E) {
  // Exceptions have no category of their own here; one enabled category of any kind is enough, and
  // with none nothing is written.
  if (FCategories != 0) DoLogException(E, nullptr, "");
}

void TCustomApplicationLogBase::LogExceptionIn(const std::exception& E, const TObject* Sender,
                                               const std::string& MethodName, uint16_t Category) {
  if (IsCategoryEnabled(Category)) DoLogException(E, Sender, MethodName);
}

std::unique_ptr<TAppLogMethodTracer> TCustomApplicationLogBase::TraceMethod(const std::string& Name,
                                                                            uint16_t Category) {
  // Null is a normal result: a caller that just holds the pointer until the end of its scope then
  // logs nothing.
  if (!IsCategoryEnabled(Category)) return nullptr;
  // The category only decides whether a tracer is made; its enter and exit lines go out under
  // lcMethodTrace.
  return std::make_unique<TAppLogMethodTracer>(*this, Name);
}

// The hooks do nothing by default, so a derived log overrides just the kinds of output it
// supports.
void TCustomApplicationLogBase::DoEnterMethod(const std::string&) {}
void TCustomApplicationLogBase::DoExitMethod(const std::string&) {}
void TCustomApplicationLogBase::DoSendError(const std::string&) {}
void TCustomApplicationLogBase::DoSendMessage(const std::string&) {}
void TCustomApplicationLogBase::DoSendWarning(const std::string&) {}
void TCustomApplicationLogBase::DoSendNote(const std::string&) {}

void TCustomApplicationLogBase::DoLogException(const std::exception& E, const TObject* Sender,
                                               const std::string& MethodName) {
  // Gives for example "Exception(EProgram): cannot open"; the branches below only put the known
  // origin in front.
  const std::string Tail = "Exception(" + ExceptionClassName(E) + "): " + E.what();
  if (Sender != nullptr && !MethodName.empty()) {
    // With both parts known the line starts like "TMenuMRUList.MenuItemClick: ".
    DoSendError(ObjectClassName(Sender) + "." + MethodName + ": " + Tail);
  } else if (Sender != nullptr) {
    DoSendError(ObjectClassName(Sender) + ": " + Tail);
  } else if (!MethodName.empty()) {
    DoSendError(MethodName + ": " + Tail);
  } else {
    DoSendError(Tail);
  }
}

// TCodeSiteApplicationLog

TCodeSiteApplicationLog::TCodeSiteApplicationLog() { SetCategories(3); }

// The hooks hand their text to the client without a category check, because the public methods of
// the base class have already made it.
void TCodeSiteApplicationLog::DoEnterMethod(const std::string& Name) { FClient.EnterMethod(Name); }
void TCodeSiteApplicationLog::DoExitMethod(const std::string& Name) { FClient.ExitMethod(Name); }
void TCodeSiteApplicationLog::DoSendError(const std::string& Text) { FClient.Send(TLogMessageKind::Error, Text); }
void TCodeSiteApplicationLog::DoSendMessage(const std::string& Text) { FClient.Send(TLogMessageKind::Info, Text); }
void TCodeSiteApplicationLog::DoSendWarning(const std::string& Text) { FClient.Send(TLogMessageKind::Warning, Text); }
void TCodeSiteApplicationLog::DoSendNote(const std::string& Text) { FClient.Send(TLogMessageKind::Note, Text); }

// Module functions

std::string ExceptionClassName(const std::exception& E) {
  // The program's own exceptions carry their class name; for others typeid looks through the
  // reference and yields the actual class, not std::exception.
  if (const auto* Ours = dynamic_cast<const Exception*>(&E)) return Ours->ClassName();
  return UnqualifiedTypeName(typeid(E));
}

// Builds the client's destination text from the site INI, in the form
// "Viewer,File[Path=...;MaxSize=100;MaxParts=...],TCP[Host=...]". Without an INI file only the
// file part is written, since its default is on and the other two are off.
std::string BuildCodeSiteDestination() {
  const auto ReadBool = [](const char* Key, bool Default) {
    bool Value = Default;
    // A missing key reads as an empty text; when that or another text is no boolean, the default
    // applies.
    return TryStrToBool(ReadApplicINIString("ApplicationLogging", Key, ""), Value) ? Value : Default;
  };
  std::string Result;
  if (ReadBool("CodeSiteShowInViewer", false)) Result += "Viewer";
  if (ReadBool("CodeSiteWriteToFile", true)) {
    const std::string Path = ApplicationLogFileName(ExeBaseName());
    std::error_code Ec;
    // The error code overload keeps a folder that cannot be created from throwing here, so logging
    // trouble does not stop the program.
    std::filesystem::create_directories(ExtractFilePath(Path), Ec);
    Result += ",File[Path=" + Path + ";MaxSize=100;MaxParts=" + std::to_string(ApplicationLogParts) + "]";
  }
  const std::string Tcp = ReadApplicINIString("ApplicationLogging", "CodeSiteTCPDestination", "");
  if (!Tcp.empty()) Result += ",TCP[Host=" + Tcp + "]";
  return Result;
}

std::string ApplicationLogFileName(const std::string& Program) {
  // The folder placeholder is expanded first and "%s" is filled in below, so the program's name
  // never passes through the expansion.
  std::string Path = ExpandCSIDLPlaceholders("%LOCAL_APPDATA%\\%s\\ApplicationLog.txt");
  const size_t At = Path.find("%s");
  if (At != std::string::npos) Path.replace(At, 2, Program);
  // Comes last because the pattern is written with backslashes and the expanded folder may use the
  // platform's own delimiter.
  return NormalizePathDelimiters(Path);
}

std::vector<std::string> ApplicationLogPartNames(const std::string& Program) {
  // Size and number of parts must match the File entry in BuildCodeSiteDestination, otherwise the
  // names listed here differ from the files written.
  const TFileLogDestination Log(ApplicationLogFileName(Program), 100, ApplicationLogParts);
  std::vector<std::string> Names;
  for (int32_t Part = 0; Part < Log.MaxParts(); ++Part) Names.push_back(Log.PartName(Part));
  return Names;
}

namespace {

// Guards the pointer Log, not the use of the object behind it.
std::mutex LogLock;
std::unique_ptr<TCodeSiteApplicationLog> Log;

}  // namespace

// Creates the log on first use. The reference stays valid only until FreeApplicationLog, so
// callers should not keep it beyond that.
TCodeSiteApplicationLog& ApplicationLog() {
  std::lock_guard<std::mutex> Guard(LogLock);
  if (!Log) {
    NotifyUnitInitialized("uErrorLogger");
    auto New = std::make_unique<TCodeSiteApplicationLog>();
    // Runs with LogLock held and takes the INI module's lock inside it. Nothing called from here
    // may ask for ApplicationLog again, because the mutex is not recursive.
    New->Client().SetDestinationDetails(BuildCodeSiteDestination());
    // Stored only when fully set up: if building the destination throws, Log stays empty and the
    // next call tries again.
    Log = std::move(New);
  }
  return *Log;
}

std::vector<std::string> ApplicationLogFileNamesInUse() {
  std::lock_guard<std::mutex> Guard(LogLock);
  // Only looks: asking for the names does not create a log, and without one the list is empty.
  return Log ? Log->Client().FileNames() : std::vector<std::string>();
}

void FreeApplicationLog() {
  std::lock_guard<std::mutex> Guard(LogLock);
  // Reported only when a log was really created, so that it pairs with the notice in
  // ApplicationLog; a second call does nothing.
  if (Log) NotifyUnitFinalized("uErrorLogger");
  Log.reset();
}

// Creates the log if needed and replaces the constructor's categories: 63 switches on the six
// lowest bits under a debugger, 1 only the lowest otherwise.
void InitializeApplicationLog() { ApplicationLog().SetCategories(os::IsDebuggerAttached() ? 63 : 1); }

}  // namespace quorvel

// The one process-wide diagnostic log. Every message carries a 16-bit category, and
// the log's category mask decides which are written; the destinations (live view,
// text file, TCP) come from the section "ApplicationLogging" of the site INI.
// The log is meant for the GUI thread; its writes are serialised all the same.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Format.h"
#include "foundation/Locale.h"
#include "foundation/Root.h"
#include "foundation/log/LogClient.h"

namespace quorvel {

// The categories the program uses.
inline constexpr uint16_t lcException = 1;     // caught exceptions
inline constexpr uint16_t lcObjectCheck = 4;   // LogObjectClass
inline constexpr uint16_t lcProgress = 8;      // report and analysis progress texts
inline constexpr uint16_t lcMethodTrace = 31;  // method entry and exit (five bits)
inline constexpr uint16_t lcXMLInternals = 0x4000;
inline constexpr uint16_t lcAlways = 0x8000;  // written whatever the mask

class TCustomApplicationLogBase;

// Logs the entry of a method when made and its exit when destroyed, in category 31.
class TAppLogMethodTracer {
 public:
  TAppLogMethodTracer(TCustomApplicationLogBase& Log, std::string Name);
  ~TAppLogMethodTracer();
  TAppLogMethodTracer(const TAppLogMethodTracer&) = delete;
  TAppLogMethodTracer& operator=(const TAppLogMethodTracer&) = delete;

 private:
  TCustomApplicationLogBase& FLog;
  std::string FName;
};

class TCustomApplicationLogBase : public TObject {
 public:
  TCustomApplicationLogBase();
  ~TCustomApplicationLogBase() override = default;

  uint16_t Categories() const { return FCategories; }
  void SetCategories(uint16_t Value) { FCategories = Value; }
  // The English (United States) format settings of LogFormat.
  const TFormatSettings& FormatSettings() const { return FFormatSettings; }

  // True when the mask is not 0 and holds every bit of Category, or when Category is
  // exactly 32768.
  virtual bool IsCategoryEnabled(uint16_t Category) const;

  void SendMessage(const std::string& Text, uint16_t Category);
  void LogMessage(const std::string& Text, uint16_t Category) { SendMessage(Text, Category); }
  void LogFormat(std::string_view Fmt, std::initializer_list<TVarRec> Args, uint16_t Category);
  // "Name=Value", or Value alone when Name is empty.
  void LogValue(const std::string& Value, const std::string& Name, uint16_t Category);
  void LogBoolean(bool Value, const std::string& Name, uint16_t Category);
  void LogInteger(int64_t Value, const std::string& Name, uint16_t Category);
  // When Category is enabled: "[Prefix: ]ClasName=<class>" or "[Prefix: ]Object
  // reference is nil.", sent in category 4.
  void LogObjectClass(const TObject* Obj, const std::string& Prefix, uint16_t Category);
  void EnterMethod(const std::string& Name, uint16_t Category);
  void ExitMethod(const std::string& Name, uint16_t Category);
  // Whenever the mask is not 0.
  void LogException(const std::exception& E);
  void LogExceptionIn(const std::exception& E, const TObject* Sender, const std::string& MethodName, uint16_t Category);
  // A tracer for the caller to hold while the method runs; null when Category is off.
  std::unique_ptr<TAppLogMethodTracer> TraceMethod(const std::string& Name, uint16_t Category);

 protected:
  virtual void DoEnterMethod(const std::string& Name);
  virtual void DoExitMethod(const std::string& Name);
  virtual void DoSendError(const std::string& Text);
  // "Sender.Method: Exception(Class): Message", with the parts that are given.
  virtual void DoLogException(const std::exception& E, const TObject* Sender, const std::string& MethodName);
  virtual void DoSendMessage(const std::string& Text);
  virtual void DoSendWarning(const std::string& Text);
  virtual void DoSendNote(const std::string& Text);

 private:
  uint16_t FCategories = 1;
  TFormatSettings FFormatSettings;
};

class TCustomApplicationLog : public TCustomApplicationLogBase {};

// The log that writes through a log client (named after the logging pack the design
// used; the client is our own). Its mask starts at 3.
class TCodeSiteApplicationLog : public TCustomApplicationLog {
 public:
  TCodeSiteApplicationLog();
  TLogClient& Client() { return FClient; }

 protected:
  void DoEnterMethod(const std::string& Name) override;
  void DoExitMethod(const std::string& Name) override;
  void DoSendError(const std::string& Text) override;
  void DoSendMessage(const std::string& Text) override;
  void DoSendWarning(const std::string& Text) override;
  void DoSendNote(const std::string& Text) override;

 private:
  TLogClient FClient;
};

// The class name of an exception: ours by their ClassName, others by their C++ type.
std::string ExceptionClassName(const std::exception& E);

// The destination text from the section "ApplicationLogging" of the site INI:
// "Viewer" when CodeSiteShowInViewer (default false); ",File[Path=%s;MaxSize=100;
// MaxParts=5]" with "%LOCAL_APPDATA%\<program>\ApplicationLog.txt" (its folder is
// created) when CodeSiteWriteToFile (default true); ",TCP[Host=%s]" with
// CodeSiteTCPDestination when that is not empty.
std::string BuildCodeSiteDestination();

// The programs of Quorvel that keep a log, by their executable's base name: every process
// protects the logs of all of them (QuorvelOwnFiles), also one that writes no log itself.
inline constexpr const char* QuorvelLogPrograms[] = {"quorvel", "ConfigMigrator", "edf-inspect"};
// The parts a file log is kept in (the file and the older parts rotation moves it to).
inline constexpr int32_t ApplicationLogParts = 5;
// Where the program whose executable's base name is Program keeps its log file:
// "%LOCAL_APPDATA%\<Program>\ApplicationLog.txt", expanded.
std::string ApplicationLogFileName(const std::string& Program);
// Every part of that log, the file first.
std::vector<std::string> ApplicationLogPartNames(const std::string& Program);

// The one log, created on first use with its destinations.
TCodeSiteApplicationLog& ApplicationLog();
// The files the log of this process writes (TLogClient::FileNames) when it has been made; none
// when it has not (nothing is made to ask).
std::vector<std::string> ApplicationLogFileNamesInUse();
// Frees the log (the module's stop; tests start again with a fresh one).
void FreeApplicationLog();
// Creates the log and sets the mask that the program starts with: 63 under a
// debugger, else 1. Called from main().
void InitializeApplicationLog();

}  // namespace quorvel

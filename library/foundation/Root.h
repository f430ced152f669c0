// What every other unit may use: the root object class, the boxed values that
// string-list entries carry, the start and stop hooks of our modules, the names of
// the program's version strings and the operating-system version query.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace quorvel {

// The root of our object classes. Event senders and the objects behind method
// pointers are TObjects, so that a listener can be recognised by its address.
class TObject {
 public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
};

// A signed 32-bit value attached to a string-list entry; the list's owner frees it.
class TIntegerObject : public TObject {
 public:
  explicit TIntegerObject(int32_t AValue) : Value(AValue) {}
  int32_t Value;
};

// A text attached to a string-list entry; the list's owner frees it.
class TStringObject : public TObject {
 public:
  explicit TStringObject(std::string AValue) : Value(std::move(AValue)) {}
  std::string Value;
};

// Called by every module of ours when it starts and when it stops, with its unit
// name. Both do nothing; they are the one place to hook tracing of start-up order.
void NotifyUnitInitialized(const std::string& UnitName);
void NotifyUnitFinalized(const std::string& UnitName);

// The start counter of one module: a module may be started and stopped more than
// once (by several owners); its start-up runs only on the first start and its
// clean-up only when the last start is balanced by a stop.
class TUnitStartCounter {
 public:
  explicit TUnitStartCounter(std::string UnitName) : FUnitName(std::move(UnitName)) {}
  // Counter - 1; when it was 0: NotifyUnitInitialized and StartUp.
  void Start(const std::function<void()>& StartUp = {});
  // Counter + 1; when it was -1: NotifyUnitFinalized and CleanUp.
  void Stop(const std::function<void()>& CleanUp = {});
  int32_t Counter() const { return FCounter; }

 private:
  std::string FUnitName;
  int32_t FCounter = 0;
};

// The names of the version strings, in index order (GetExeVersionString takes the index).
inline constexpr int32_t VersionStringCount = 11;
extern const std::array<const char*, VersionStringCount> VersionStringNames;

// The Windows version number the design branched on (1 Win32s, 2..4 the Windows 95
// line, 5..10 the NT line up to 6.0, 0 for anything else). This program runs on
// Linux, which is none of them, so the answer is 0 whenever the system tells its
// version; when even that query fails, raises Exception "Unable to get OS Version Info".
int32_t GetOSVersion();

}  // namespace quorvel

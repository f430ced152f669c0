// What the analysis tests share: a files list over a written scenario, a message pump that counts its calls,
// and the events of an analysis as comparable rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/MessagePump.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/analyses/core/framework/SignalAnalysis.h"

namespace quorvel::testsupport {

// Opens Path (read-only unless Writable) as file 0 of a new list.
inline std::unique_ptr<TEDFFilesList> OpenList(const std::string& Path, bool Writable = false) {
  auto List = std::make_unique<TEDFFilesList>();
  if (List->Add(Path, false, !Writable, false) != 0) throw std::runtime_error("cannot open " + Path);
  return List;
}

// Counts ProcessMessages calls; installed for its lifetime.
class TCountingPump : public IMessagePump {
 public:
  TCountingPump() { SetMessagePump(this); }
  ~TCountingPump() override { SetMessagePump(nullptr); }
  TCountingPump(const TCountingPump&) = delete;
  TCountingPump& operator=(const TCountingPump&) = delete;
  void ProcessMessages() override { ++Calls; }
  void PostQueuedCall(std::function<void()> Call) override { Call(); }
  TPumpWaitResult WaitForHandleOrMessage(const TWaitHandle&, int32_t) override { return TPumpWaitResult::Failed; }
  int64_t Calls = 0;
};

struct TEventRow {
  int32_t Input;
  double Onset;
  double Duration;
  bool operator==(const TEventRow&) const = default;
};

inline std::vector<TEventRow> EventRows(const TCustomEDFSignalAnalysis& A) {
  std::vector<TEventRow> Rows;
  for (int32_t I = 0; I < A.EventCount(); ++I)
    Rows.push_back({A.GetEvent(I).InputIndex(), static_cast<double>(A.GetEvent(I).Onset()),
                    static_cast<double>(A.GetEvent(I).Duration())});
  return Rows;
}

}  // namespace quorvel::testsupport

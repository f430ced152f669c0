// A thread that runs one callback with one integer parameter and frees itself when it
// ends. The annotation loader uses it: created suspended, given its termination
// notification, then started.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/Thread.h"

namespace quorvel {

class TSimpleThread final : public TThread {
 public:
  // Runs in the new thread; polls Thread.Terminated() to stop early.
  using TCallback = std::function<void(TSimpleThread& Thread, int32_t Param)>;

  // Creates the thread (it frees itself after its OnTerminate has run in the GUI
  // thread); running at once unless CreateSuspended, else it waits for Start. A creator
  // that keeps the pointer must drop it in OnTerminate.
  static TSimpleThread* Create(bool CreateSuspended, int32_t Param, TCallback Callback);

  int32_t Param() const { return FParam; }

 protected:
  void Execute() override;

 private:
  TSimpleThread(int32_t Param, TCallback Callback);
  int32_t FParam;
  TCallback FCallback;
};

}  // namespace quorvel

// Creation and body of the self-freeing callback thread.
#include "foundation/SimpleThread.h"

namespace quorvel {

TSimpleThread::TSimpleThread(int32_t Param, TCallback Callback) : FParam(Param), FCallback(std::move(Callback)) {
  FreeOnTerminate = true;
}

TSimpleThread* TSimpleThread::Create(bool CreateSuspended, int32_t Param, TCallback Callback) {
  auto* Thread = new TSimpleThread(Param, std::move(Callback));
  // Started only once the constructor has finished, so Execute finds FParam, FCallback and
  // FreeOnTerminate already set.
  if (!CreateSuspended) Thread->Start();
  return Thread;
}

void TSimpleThread::Execute() {
  // With an empty callback the thread simply ends at once.
  if (FCallback) FCallback(*this, FParam);
}

}  // namespace quorvel

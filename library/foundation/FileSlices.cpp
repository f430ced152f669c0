// Strided slices of a file through read-only mappings, with the bus error of a file cut
// short under the mapping caught.
#include "foundation/FileSlices.h"

// sigsetjmp, siglongjmp and sigaction are POSIX and declared only by the C headers.
#include <setjmp.h>  // NOLINT(modernize-deprecated-headers)
#include <signal.h>  // NOLINT(modernize-deprecated-headers)
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace quorvel {

namespace {

// The slices of one mapping span at most this many bytes of the file, so that the
// pages a copy maps in stay few whatever the file's size.
constexpr int64_t WindowBytes = int64_t{8} << 20;

// The mapping a thread is copying from, while it copies: a bus error inside it jumps
// back to the copy, which then fails.
struct TCopyGuard {
  sigjmp_buf Jump;
  const char* Begin = nullptr;
  const char* End = nullptr;
};
// Only the signal handler reads the marker while it is set, so to the optimiser its setting
// before the copy looks like a dead store: volatile keeps every store, and the signal fences
// below keep them on their side of the copy.
thread_local TCopyGuard* volatile ActiveGuard = nullptr;

struct sigaction PreviousBusAction;

void OnBusError(int Signal, siginfo_t* Info, void* Context) {
  TCopyGuard* Guard = ActiveGuard;
  const auto* Address = static_cast<const char*>(Info->si_addr);
  if (Guard != nullptr && Address >= Guard->Begin && Address < Guard->End) siglongjmp(Guard->Jump, 1);
  // Not a fault of a copy: whatever handled bus errors before.
  if ((PreviousBusAction.sa_flags & SA_SIGINFO) != 0 && PreviousBusAction.sa_sigaction != nullptr) {
    PreviousBusAction.sa_sigaction(Signal, Info, Context);
  } else if (PreviousBusAction.sa_handler != SIG_DFL && PreviousBusAction.sa_handler != SIG_IGN) {
    PreviousBusAction.sa_handler(Signal);
  } else {
    // The default action: the faulting access runs again and ends the process.
    ::signal(SIGBUS, SIG_DFL);
  }
}

void InstallBusErrorHandler() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    struct sigaction Action {};
    Action.sa_sigaction = OnBusError;
    Action.sa_flags = SA_SIGINFO;
    sigemptyset(&Action.sa_mask);
    ::sigaction(SIGBUS, &Action, &PreviousBusAction);
  });
}

// Copies the slices of one mapping; false when the mapping faults.
bool CopyMapped(const char* Base, size_t Bytes, int64_t First, int64_t Stride, int64_t Length, int64_t Count,
                uint8_t* Out) {
  TCopyGuard Guard;
  Guard.Begin = Base;
  Guard.End = Base + Bytes;
  if (sigsetjmp(Guard.Jump, 1) != 0) {
    ActiveGuard = nullptr;
    return false;
  }
  ActiveGuard = &Guard;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  for (int64_t I = 0; I < Count; ++I)
    std::memcpy(Out + I * Length, Base + First + I * Stride, static_cast<size_t>(Length));
  std::atomic_signal_fence(std::memory_order_seq_cst);
  ActiveGuard = nullptr;
  return true;
}

}  // namespace

bool CopyFileSlices(int Handle, int64_t Offset, int64_t Stride, int64_t Length, int64_t Count, uint8_t* Out) {
  if (Count <= 0) return Count == 0;
  if (Offset < 0 || Length <= 0 || Stride < Length) return false;
  struct stat Status {};
  if (::fstat(Handle, &Status) != 0) return false;
  if (Offset + (Count - 1) * Stride + Length > static_cast<int64_t>(Status.st_size)) return false;
  return CopyMappedFileSlices(Handle, Offset, Stride, Length, Count, Out);
}

bool CopyMappedFileSlices(int Handle, int64_t Offset, int64_t Stride, int64_t Length, int64_t Count, uint8_t* Out) {
  if (Count <= 0) return Count == 0;
  if (Offset < 0 || Length <= 0 || Stride < Length) return false;
  InstallBusErrorHandler();
  const int64_t Page = std::max<int64_t>(::sysconf(_SC_PAGESIZE), 1);
  const int64_t PerWindow = std::max<int64_t>(1, WindowBytes / Stride);
  for (int64_t Done = 0; Done < Count;) {
    const int64_t N = std::min(PerWindow, Count - Done);
    const int64_t From = Offset + Done * Stride;
    const int64_t To = From + (N - 1) * Stride + Length;
    const int64_t MapFrom = From / Page * Page;
    const auto Bytes = static_cast<size_t>(To - MapFrom);
    void* Mapped = ::mmap(nullptr, Bytes, PROT_READ, MAP_PRIVATE, Handle, static_cast<off_t>(MapFrom));
    if (Mapped == MAP_FAILED) return false;
    const bool Ok =
        CopyMapped(static_cast<const char*>(Mapped), Bytes, From - MapFrom, Stride, Length, N, Out + Done * Length);
    ::munmap(Mapped, Bytes);
    if (!Ok) return false;
    Done += N;
  }
  return true;
}

}  // namespace quorvel

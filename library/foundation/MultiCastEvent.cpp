// Subscription, firing and automatic unsubscription of the multicast events.
#include "foundation/MultiCastEvent.h"

#include <algorithm>

namespace quorvel {

TMultiCastEvent::~TMultiCastEvent() {
  const TMethod Self = RemoveObjectMethodsMethod();
  for (const auto& Entry : FEntries) {
    if (auto Notifier = Entry->Notifier.lock()) Notifier->RemoveHandler(Self);
    Entry->Removed = true;
  }
}

TMethod TMultiCastEvent::RemoveObjectMethodsMethod() {
  return TMultiCastNotify::Method(this, &TMultiCastEvent::RemoveObjectMethods);
}

void TMultiCastEvent::AddMethod(const TMethod& Method) {
  for (const auto& Entry : FEntries) {
    if (Entry->Method.SameAs(Method)) return;
  }
  auto Entry = std::make_shared<TEntry>();
  Entry->Method = Method;
  if (Method.Support != nullptr) {
    if (auto Notifier = Method.Support->On_Destroy()) {
      Entry->Notifier = Notifier;
      Notifier->AddHandler(RemoveObjectMethodsMethod());
    }
  }
  FEntries.push_back(std::move(Entry));
}

void TMultiCastEvent::Erase(size_t Index) {
  FEntries[Index]->Removed = true;
  FEntries.erase(FEntries.begin() + static_cast<std::ptrdiff_t>(Index));
}

void TMultiCastEvent::ReleaseNotifier(const void* Data, const std::weak_ptr<IOn_Destroy>& Notifier) {
  // A notifier that kept our handler after the object's last entry went would call
  // this event after it is freed; so the registration goes with the last entry.
  bool Left = std::any_of(FEntries.begin(), FEntries.end(),
                          [Data](const std::shared_ptr<TEntry>& E) { return E->Method.Data == Data; });
  if (Left) return;
  if (auto Locked = Notifier.lock()) Locked->RemoveHandler(RemoveObjectMethodsMethod());
}

void TMultiCastEvent::RemoveMethod(const TMethod& Method) {
  for (size_t I = 0; I < FEntries.size(); ++I) {
    if (FEntries[I]->Method.SameAs(Method)) {
      std::weak_ptr<IOn_Destroy> Notifier = FEntries[I]->Notifier;
      Erase(I);
      ReleaseNotifier(Method.Data, Notifier);
      return;
    }
  }
}

void TMultiCastEvent::RemoveObjectMethods(TObject* Obj) {
  const void* Data = static_cast<const void*>(Obj);
  std::weak_ptr<IOn_Destroy> Notifier;
  for (size_t I = FEntries.size(); I-- > 0;) {
    if (FEntries[I]->Method.Data == Data) {
      Notifier = FEntries[I]->Notifier;
      Erase(I);
    }
  }
  ReleaseNotifier(Data, Notifier);
}

void TMultiCastEvent::Fire() {
  if (FDisableCount > 0) return;
  const std::vector<std::shared_ptr<TEntry>> Snapshot = FEntries;
  for (const auto& Entry : Snapshot) {
    if (!Entry->Removed) Invoke(Entry->Method);
  }
}

void TMultiCastEvent::Invoke(const TMethod& Method) {
  if (Method.Call) Method.Call(*this);
}

void TCustomMultiCastNotify::FireWithSender(TObject* Obj) {
  struct TRestore {
    TCustomMultiCastNotify& Event;
    TObject* Previous;
    ~TRestore() { Event.Sender = Previous; }
  } Restore{*this, Sender};
  Sender = Obj;
  Fire();
}

void TMultiCastProgressEvent::SetPosition(double Percent) {
  // NaN counts as 0: a progress bar never shows an undefined position.
  Position = Percent >= 0.0 ? std::min(Percent, 100.0) : 0.0;
}

TOnDestroy::~TOnDestroy() {
  try {
    FEvent.Fire();
  } catch (...) {
    // A destructor cannot pass an exception on; the handlers are the events'
    // RemoveObjectMethods, which do not raise.
  }
}

}  // namespace quorvel

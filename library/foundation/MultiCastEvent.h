// Multicast events: an event object holds an ordered list of subscribed handlers
// (method pointers: an object and one of its member functions) and calls each of them
// when fired. A listener that offers a destroy notifier (IOn_Destroy) leaves every
// event it subscribed to automatically when it is destroyed; an event that is
// destroyed first takes itself off the notifiers of its remaining listeners.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "foundation/Root.h"

namespace quorvel {

class TMultiCastEvent;
class IOn_Destroy;

// An object that offers a destroy notifier.
class IOn_DestroySupport {
 public:
  virtual std::shared_ptr<IOn_Destroy> On_Destroy() = 0;

 protected:
  ~IOn_DestroySupport() = default;
};

// A method pointer as an event holds it: the object it runs on, the identity of its
// code (two method pointers are equal when both agree), and the call that hands it the
// arguments of the event that fires it.
struct TMethod {
  const void* Data = nullptr;                // identity of the object
  TObject* Object = nullptr;                 // the object, when it is a TObject
  IOn_DestroySupport* Support = nullptr;     // its destroy notifier, when it offers one
  std::array<unsigned char, 16> Code{};      // the member-function pointer's bytes
  const std::type_info* CodeType = nullptr;  // and its type
  std::function<void(TMultiCastEvent&)> Call;

  bool SameAs(const TMethod& Other) const {
    return Data == Other.Data && Code == Other.Code && CodeType != nullptr && Other.CodeType != nullptr &&
           *CodeType == *Other.CodeType;
  }

  // Builds a method pointer for Obj and Handler (a member function of Obj's class or of
  // one of its bases); Call receives the firing event.
  template <class T, class P>
  static TMethod Make(T* Obj, P Handler, std::function<void(TMultiCastEvent&)> Call) {
    static_assert(std::is_member_function_pointer_v<P>);
    static_assert(sizeof(P) <= sizeof(std::array<unsigned char, 16>));
    TMethod M;
    if constexpr (std::is_base_of_v<TObject, T>) {
      M.Object = static_cast<TObject*>(Obj);
      M.Data = static_cast<const void*>(M.Object);
    } else {
      M.Data = static_cast<const void*>(Obj);
    }
    if constexpr (std::is_base_of_v<IOn_DestroySupport, T>) {
      M.Support = static_cast<IOn_DestroySupport*>(Obj);
    } else if constexpr (std::is_polymorphic_v<T>) {
      M.Support = dynamic_cast<IOn_DestroySupport*>(Obj);
    }
    std::memcpy(M.Code.data(), &Handler, sizeof(P));
    M.CodeType = &typeid(P);
    M.Call = std::move(Call);
    return M;
  }
};

// The base of all multicast events. GUI thread only; no locks.
class TMultiCastEvent : public TObject {
 public:
  TMultiCastEvent() = default;
  ~TMultiCastEvent() override;
  TMultiCastEvent(const TMultiCastEvent&) = delete;
  TMultiCastEvent& operator=(const TMultiCastEvent&) = delete;

  int32_t Count() const { return static_cast<int32_t>(FEntries.size()); }
  bool Enabled() const { return FDisableCount == 0; }
  const TMethod& GetMethod(int32_t Index) const { return FEntries.at(static_cast<size_t>(Index))->Method; }

  // Appends Method unless an equal one is there; registers this event with the
  // object's destroy notifier when the object offers one.
  void AddMethod(const TMethod& Method);
  // Removes the first entry equal to Method.
  void RemoveMethod(const TMethod& Method);
  // Removes every entry whose object is Obj, keeping the order of the rest. It is the
  // handler that destroy notifiers call with the dying object as Sender.
  void RemoveObjectMethods(TObject* Obj);

  // Calls every entry in subscription order, unless disabled. Entries subscribed
  // during the firing are not called; entries removed during it are not called.
  void Fire();
  // Nesting counter: the event is enabled while it is 0.
  void DisableEvents() { ++FDisableCount; }
  void EnableEvents() { --FDisableCount; }

 protected:
  // Calls one subscriber with this event's arguments.
  virtual void Invoke(const TMethod& Method);

 private:
  struct TEntry {
    TMethod Method;
    std::weak_ptr<IOn_Destroy> Notifier;
    bool Removed = false;
  };
  TMethod RemoveObjectMethodsMethod();
  void Erase(size_t Index);
  // Takes this event off the notifier of Data when no entry of Data is left.
  void ReleaseNotifier(const void* Data, const std::weak_ptr<IOn_Destroy>& Notifier);

  int32_t FDisableCount = 0;
  std::vector<std::shared_ptr<TEntry>> FEntries;
};

// An event whose handlers receive a Sender object first.
class TCustomMultiCastNotify : public TMultiCastEvent {
 public:
  explicit TCustomMultiCastNotify(TObject* ASender = nullptr) : Sender(ASender) {}
  TObject* Sender;
  // Fires with Obj as Sender and restores the previous Sender afterwards, also when a
  // handler raises.
  void FireWithSender(TObject* Obj);
};

// handler(Sender)
class TMultiCastNotify : public TCustomMultiCastNotify {
 public:
  using TCustomMultiCastNotify::TCustomMultiCastNotify;
  template <class T, class C>
  static TMethod Method(T* Obj, void (C::*Handler)(TObject*)) {
    return TMethod::Make(Obj, Handler, [Obj, Handler](TMultiCastEvent& E) {
      (static_cast<C*>(Obj)->*Handler)(static_cast<TCustomMultiCastNotify&>(E).Sender);
    });
  }
  template <class T, class C>
  void Add(T* Obj, void (C::*Handler)(TObject*)) {
    AddMethod(Method(Obj, Handler));
  }
  template <class T, class C>
  void Remove(T* Obj, void (C::*Handler)(TObject*)) {
    RemoveMethod(Method(Obj, Handler));
  }
};

// handler(Sender, bool& Value): subscribers may change Value; the firer reads it back.
class TMultiCastInquire : public TCustomMultiCastNotify {
 public:
  using TCustomMultiCastNotify::TCustomMultiCastNotify;
  bool Value = false;
  template <class T, class C>
  void Add(T* Obj, void (C::*Handler)(TObject*, bool&)) {
    AddMethod(TMethod::Make(Obj, Handler, [Obj, Handler](TMultiCastEvent& E) {
      auto& Self = static_cast<TMultiCastInquire&>(E);
      (static_cast<C*>(Obj)->*Handler)(Self.Sender, Self.Value);
    }));
  }
};

// handler(Sender, Value)
class TMultiCastBooleanValue : public TCustomMultiCastNotify {
 public:
  using TCustomMultiCastNotify::TCustomMultiCastNotify;
  bool Value = false;
  template <class T, class C>
  void Add(T* Obj, void (C::*Handler)(TObject*, bool)) {
    AddMethod(TMethod::Make(Obj, Handler, [Obj, Handler](TMultiCastEvent& E) {
      auto& Self = static_cast<TMultiCastBooleanValue&>(E);
      (static_cast<C*>(Obj)->*Handler)(Self.Sender, Self.Value);
    }));
  }
};

// handler(Sender, Caption, Value) with Value = Min + (Max - Min) * Position / 100.
class TMultiCastProgressEvent : public TCustomMultiCastNotify {
 public:
  explicit TMultiCastProgressEvent(TObject* ASender = nullptr) : TCustomMultiCastNotify(ASender) {}
  double Position = 0.0;  // percent
  double Max = 100.0;
  std::string Caption;
  double Min = 0.0;
  // Position := Percent clamped to 0..100; does not fire.
  void SetPosition(double Percent);
  double Value() const { return Min + (Max - Min) * (Position / 100.0); }
  template <class T, class C>
  static TMethod Method(T* Obj, void (C::*Handler)(TObject*, const std::string&, double)) {
    return TMethod::Make(Obj, Handler, [Obj, Handler](TMultiCastEvent& E) {
      auto& Self = static_cast<TMultiCastProgressEvent&>(E);
      (static_cast<C*>(Obj)->*Handler)(Self.Sender, Self.Caption, Self.Value());
    });
  }
  template <class T, class C>
  void Add(T* Obj, void (C::*Handler)(TObject*, const std::string&, double)) {
    AddMethod(Method(Obj, Handler));
  }
  template <class T, class C>
  void Remove(T* Obj, void (C::*Handler)(TObject*, const std::string&, double)) {
    RemoveMethod(Method(Obj, Handler));
  }
};

// The destroy notifier of a listener; handlers are notify methods (handler(Sender)).
class IOn_Destroy {
 public:
  virtual ~IOn_Destroy() = default;
  virtual void AddHandler(const TMethod& Handler) = 0;
  virtual void DisableEvents() = 0;
  virtual void Fire() = 0;
  virtual void EnableEvents() = 0;
  virtual void RemoveHandler(const TMethod& Handler) = 0;
};

// One notify event whose Sender is the owner; destroying the notifier fires it, so
// every event the owner subscribed to drops the owner's entries.
class TOnDestroy final : public IOn_Destroy {
 public:
  explicit TOnDestroy(TObject* Owner) : FEvent(Owner) {}
  ~TOnDestroy() override;
  void AddHandler(const TMethod& Handler) override { FEvent.AddMethod(Handler); }
  void DisableEvents() override { FEvent.DisableEvents(); }
  void Fire() override { FEvent.Fire(); }
  void EnableEvents() override { FEvent.EnableEvents(); }
  void RemoveHandler(const TMethod& Handler) override { FEvent.RemoveMethod(Handler); }

 private:
  TMultiCastNotify FEvent;
};

// The base of a listener: holds its TOnDestroy and offers it to the events it
// subscribes to. The most-derived class calls ReleaseOnDestroy as the first statement
// of its destructor, so that every event drops the listener's handlers before any
// part of the listener is destroyed; this base releases it at the latest.
class TOnDestroyListener : public IOn_DestroySupport {
 public:
  TOnDestroyListener(const TOnDestroyListener&) = delete;
  TOnDestroyListener& operator=(const TOnDestroyListener&) = delete;
  std::shared_ptr<IOn_Destroy> On_Destroy() override { return FOnDestroy; }

 protected:
  explicit TOnDestroyListener(TObject* Owner) : FOnDestroy(std::make_shared<TOnDestroy>(Owner)) {}
  ~TOnDestroyListener() { ReleaseOnDestroy(); }
  void ReleaseOnDestroy() noexcept { FOnDestroy.reset(); }

 private:
  std::shared_ptr<TOnDestroy> FOnDestroy;
};

}  // namespace quorvel

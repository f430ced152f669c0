// An engine of the tests that writes down every drawing call it receives.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace quorvel::test {

// 'M' for MoveTo, 'L' for LineTo (Width 0 for moves).
struct TCall {
  char Kind;
  int32_t X;
  double Value;
  int32_t Width = 0;

  friend bool operator==(const TCall& A, const TCall& B) {
    const bool SameValue = A.Value == B.Value || (std::isnan(A.Value) && std::isnan(B.Value));
    return A.Kind == B.Kind && A.X == B.X && SameValue && A.Width == B.Width;
  }
  friend std::ostream& operator<<(std::ostream& S, const TCall& C) {
    S << C.Kind << "(" << C.X << ", " << C.Value;
    if (C.Kind == 'L' && C.Width != 1) S << ", w" << C.Width;
    return S << ")";
  }
};

inline TCall M(int32_t X, double Value) { return {'M', X, Value, 0}; }
inline TCall L(int32_t X, double Value, int32_t Width = 1) { return {'L', X, Value, Width}; }

// The lines of a call sequence, each from where the pen stood: what the calls draw,
// whatever moves lead to it.
inline std::vector<std::string> Segments(const std::vector<TCall>& Calls) {
  std::vector<std::string> Result;
  int32_t X = INT32_MIN;
  double Value = 0;
  for (const TCall& C : Calls) {
    if (C.Kind == 'L') {
      Result.push_back(std::to_string(X) + "/" + std::to_string(Value) + " -> " + std::to_string(C.X) + "/" +
                       std::to_string(C.Value) + " w" + std::to_string(C.Width));
    }
    X = C.X;
    Value = C.Value;
  }
  return Result;
}

template <class TBase>
class TRecordingEngine : public TBase {
 public:
  void MoveTo(int32_t X, double Value) override {
    Calls.push_back(M(X, Value));
    TBase::MoveTo(X, Value);
  }
  void LineTo(int32_t X, int32_t Width, double Value) override {
    Calls.push_back(L(X, Value, Width));
    TBase::LineTo(X, Width, Value);
  }
  // The columns of the LineTo calls, in order.
  std::vector<int32_t> LineColumns() const {
    std::vector<int32_t> Result;
    for (const TCall& C : Calls)
      if (C.Kind == 'L') Result.push_back(C.X);
    return Result;
  }
  std::vector<TCall> Calls;
};

}  // namespace quorvel::test

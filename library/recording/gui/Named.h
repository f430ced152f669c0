// Widgets of the checker's windows are made and named in one expression.
#pragma once

namespace quorvel {

// Gives Widget its object name (the design's control name) and returns it.
template <typename T>
T* Named(T* Widget, const char* Name) {
  Widget->setObjectName(Name);
  return Widget;
}

}  // namespace quorvel

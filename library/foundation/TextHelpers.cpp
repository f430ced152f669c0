// The text tools: trimming, padding, tokens, scanning, switches and CSV lines.
#include "foundation/TextHelpers.h"

namespace quorvel {

namespace {

bool IsBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

}  // namespace

std::string Trim(std::string_view S) {
  size_t B = 0, E = S.size();
  while (B < E && IsBlank(S[B])) ++B;
  while (E > B && IsBlank(S[E - 1])) --E;
  return std::string(S.substr(B, E - B));
}

std::string TrimLeft(std::string_view S) {
  size_t B = 0;
  while (B < S.size() && IsBlank(S[B])) ++B;
  return std::string(S.substr(B));
}

std::string TrimRight(std::string_view S) {
  size_t E = S.size();
  while (E > 0 && IsBlank(S[E - 1])) --E;
  return std::string(S.substr(0, E));
}

}  // namespace quorvel

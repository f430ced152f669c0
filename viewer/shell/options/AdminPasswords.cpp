// Password digests and their comparison.
#include "viewer/shell/options/AdminPasswords.h"

#include "foundation/AnsiCodePage.h"
#include "foundation/accounts/Digests.h"
#include "foundation/log/ApplicINI.h"

namespace quorvel {

namespace {

// These functions reduce a typed password to an MD5 digest over its Windows-1252 bytes and decide
// whether it matches a stored or a fallback one. IsPasswordRight takes the digest of the typed
// text and hands it to SameDigest, which refuses malformed input before it compares. The fallback
// read from the INI is checked and lower-cased first. There is no shared state.
bool IsHexDigit(char C) { return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F'); }

}  // namespace

bool IsWellFormedDigest(std::string_view Text) {
  if (Text.size() != 32) return false;
  for (char C : Text) {
    if (!IsHexDigit(C)) return false;
  }
  return true;
}

// The round trip changes a character that Windows-1252 lacks, so the result differs from Password.
bool IsDigestablePassword(std::string_view Password) { return AnsiToUTF8(UTF8ToAnsi(Password)) == Password; }

bool PasswordDigest(std::string_view Password, std::string& Digest) {
  Digest.clear();
  if (!IsDigestablePassword(Password)) return false;
  Digest = MD5DigestToHex(MD5String(Password));
  return true;
}

bool SameDigest(std::string_view A, std::string_view B) {
  if (!IsWellFormedDigest(A) || !IsWellFormedDigest(B)) return false;
  // Setting bit 5 folds "A".."F" onto "a".."f" and leaves the digits as they are; every
  // position is looked at whatever the earlier ones gave.
  unsigned Difference = 0;
  for (size_t I = 0; I < A.size(); ++I) {
    Difference |=
        static_cast<unsigned>((static_cast<unsigned char>(A[I]) | 0x20u) ^ (static_cast<unsigned char>(B[I]) | 0x20u));
  }
  return Difference == 0;
}

bool IsPasswordRight(std::string_view Typed, std::string_view StoredDigest, std::string_view FallbackDigest) {
  std::string TypedDigest;
  if (!PasswordDigest(Typed, TypedDigest)) return false;
  // A malformed stored digest makes this false; the fallback is consulted only when none is
  // stored.
  if (!StoredDigest.empty()) return SameDigest(TypedDigest, StoredDigest);
  if (!FallbackDigest.empty()) return SameDigest(TypedDigest, FallbackDigest);
  return Typed.empty();
}

std::string FallbackAdminDigest() {
  const std::string Value = ReadApplicINIString(FallbackAdminDigestSection, FallbackAdminDigestKey, "");
  if (!IsWellFormedDigest(Value)) return {};
  std::string Lower = Value;
  // 'A' (0x41) becomes 'a' (0x61), while '7' (0x37) already has bit 5 set.
  for (char& C : Lower) C = static_cast<char>(C | 0x20);  // hexadecimal digits only
  return Lower;
}

}  // namespace quorvel

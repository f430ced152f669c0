// The administrator's password check, without windows: digests of typed passwords, their
// comparison with a stored digest, and the fallback digest an installation may set in the
// site INI. Passwords live only in the edits that hold them and in these calls; nothing
// here writes a password or a digest to the log, a message or an exception.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// The site INI's place of the fallback administrator digest.
inline constexpr const char* FallbackAdminDigestSection = "Security";
inline constexpr const char* FallbackAdminDigestKey = "FallbackAdminDigest";

// Whether Text is 32 hexadecimal digits (either case).
bool IsWellFormedDigest(std::string_view Text);

// Whether every character of Password has a byte in Windows-1252, over which the digest is
// made (a character without one would be stored as "?" and so match other passwords).
bool IsDigestablePassword(std::string_view Password);

// Digest := the 32 lower-case hexadecimal digits of the MD5 of the password's Windows-1252
// bytes; false (Digest empty) when the password has a character outside Windows-1252.
bool PasswordDigest(std::string_view Password, std::string& Digest);

// Whether two well-formed digests are the same number (letter case of the digits aside),
// in a time that does not depend on where they differ. False when either is not well-formed.
bool SameDigest(std::string_view A, std::string_view B);

// The login rule: with a stored digest the typed password must have it; without one, the
// fallback digest (when set) decides; with neither only the empty password is right. A
// password with a character outside Windows-1252 is never right.
bool IsPasswordRight(std::string_view Typed, std::string_view StoredDigest, std::string_view FallbackDigest);

// The site INI's "Security" "FallbackAdminDigest" in lower case; empty when it is not set or
// is not a well-formed digest.
std::string FallbackAdminDigest();

}  // namespace quorvel

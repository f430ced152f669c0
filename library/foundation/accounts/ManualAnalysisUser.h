// One scorer account: login name, password digest, the extension of the scorer's files,
// full name and a check value over these fields. An account is one line of the settings,
// "\"name\",digest,\"ext\",\"full name\",CHECKVAL"; a line whose check value does not
// match its fields is not a valid account.
#pragma once

#include <string>

#include "foundation/Root.h"

namespace quorvel {

class TManualAnalysisUser : public TObject {
 public:
  // The check value as the line held it (or as the setters last computed it).
  const std::string& CheckValue() const { return FCheckValue; }
  // A field changed since the line was read.
  bool Modified() const { return FModified; }
  const std::string& FileExt() const { return FFileExt; }
  const std::string& FullName() const { return FFullName; }
  // 32 lower-case hexadecimal digits: MD5DigestToHex(MD5String(password)).
  const std::string& PasswordMD5() const { return FPasswordMD5; }
  const std::string& Name() const { return FName; }

  // Each changes the field when the new value differs (letter case counts), then
  // recomputes the check value and marks the account modified.
  void SetName(const std::string& Value);
  void SetPassword(const std::string& Digest);
  void SetFileExt(const std::string& Value);
  void SetFullName(const std::string& Value);

  // The digest a password must have to match this account.
  static std::string PasswordDigest(const std::string& Password);
  // The password's digest equals PasswordMD5 exactly.
  bool MatchesPassword(const std::string& Password) const;

  // 8 upper-case hexadecimal digits of CRC32String(FullName + Name + PasswordMD5 + FileExt).
  std::string ComputeCheckValue() const;
  // A name that is not blank, a digest of 32 characters and the right check value.
  bool IsValid() const;
  // The account line, with the check value computed from the current fields. Quotes
  // inside the fields are not escaped.
  std::string ToCSV() const;
  // Fills the fields from a line: the first five fields, in order, give Name,
  // PasswordMD5, FileExt, FullName and CheckValue (CheckValue is emptied first; fields
  // the line lacks keep their values). Not modified afterwards.
  void FromCSV(const std::string& Line);

 private:
  void Changed(std::string& Field, const std::string& Value);

  std::string FCheckValue;
  bool FModified = false;
  std::string FFileExt;
  std::string FFullName;
  std::string FPasswordMD5;
  std::string FName;
};

}  // namespace quorvel

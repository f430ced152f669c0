// One layer of the settings: a key/value store addressed by "Section/Name" keys, held as
// an in-memory INI document and, for a layer that lives in a file, written back to that
// file. The store knows whether it may write, whether it has unsaved changes and
// whether each change is saved at once, and it can compare itself with another store or
// make itself equal to it while listing every key that differs.
#pragma once

#include <string>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/Persistent.h"
#include "foundation/settings/IniDocument.h"

namespace quorvel {

class TCustomKeyValueStorage : public TPersistent {
 public:
  ~TCustomKeyValueStorage() override = default;

  // True when Modified is false or AutoSave is off; else the result of Save, and
  // Modified becomes false whatever that result.
  virtual bool Flush();
  // FileReadOnly := the file does not exist or cannot be opened for writing;
  // Modified := false; returns FileReadOnly.
  virtual bool CheckFileAccess();
  virtual bool DeleteKey(const std::string& Key) = 0;
  virtual bool EraseSection(const std::string& Section) = 0;
  // The three listings raise ENotImplemented "Not implemented for this type" here.
  virtual void GetAllKeys(std::vector<std::string>& List) const;
  virtual void ReadSections(std::vector<std::string>& List) const;
  virtual void ReadSectionKeys(const std::string& Section, std::vector<std::string>& List) const;
  virtual bool ReadString(const std::string& Key, std::string& Value) const = 0;
  virtual bool Save() = 0;
  // FileName := Name; FileReadOnly := the file exists and cannot be opened for writing
  // (a missing file counts as writable); Modified := false; returns FileReadOnly.
  virtual bool SetFileName(const std::string& Name);
  // Both raise ENotImplemented "Not implemented for this type" here.
  virtual bool SyncWith(const TCustomKeyValueStorage& Other, std::vector<std::string>* Changes);
  virtual bool SameAs(const TCustomKeyValueStorage& Other, std::vector<std::string>* Differences) const;
  virtual bool WriteString(const std::string& Key, const std::string& Value) = 0;

  bool IsReadOnly() const { return FReadOnly || FFileReadOnly; }
  // False when read-only; else writes, marks the store modified and flushes. The result
  // is that of the write, except that a store with a file reports false when the
  // flush could not save the file.
  bool WriteValue(const std::string& Key, const std::string& Value);
  // The result of DeleteKey; when that is true the store is modified and the result
  // becomes that of Flush.
  bool DeleteValue(const std::string& Key);
  // Value := "", then ReadString.
  bool ReadValue(const std::string& Key, std::string& Value) const;
  // AutoSave := Value, then Flush (its result).
  bool SetAutoSaveFlush(bool Value);
  bool SaveNow() { return Save(); }
  static char Separator() { return '/'; }

  bool AutoSave() const { return FAutoSave; }
  bool Modified() const { return FModified; }
  bool FileReadOnly() const { return FFileReadOnly; }
  const std::string& FileName() const { return FFileName; }
  bool ReadOnly() const { return FReadOnly; }
  // Why the last save failed, naming the file ("Cannot replace file ..."); empty after one
  // that succeeded or before any.
  const std::string& SaveError() const { return FSaveError; }

  TCustomKeyValueStorage(const TCustomKeyValueStorage&) = delete;
  TCustomKeyValueStorage& operator=(const TCustomKeyValueStorage&) = delete;

 protected:
  explicit TCustomKeyValueStorage(bool ReadOnly) : FReadOnly(ReadOnly) {}

  bool FAutoSave = true;
  bool FModified = false;
  bool FFileReadOnly = false;
  std::string FFileName;
  bool FReadOnly = false;
  std::string FSaveError;
};

// A store over an INI document. Keys are "Section/Name" with one "/".
class TCustomKeyValueStorageINI : public TCustomKeyValueStorage {
 public:
  // Loads FileName when it exists (see SetFileName).
  explicit TCustomKeyValueStorageINI(const std::string& FileName = "", bool ReadOnly = false);

  void Assign(const TPersistent& Source) override;
  bool DeleteKey(const std::string& Key) override;
  bool EraseSection(const std::string& Section) override;
  void GetAllKeys(std::vector<std::string>& List) const override;
  void ReadSections(std::vector<std::string>& List) const override;
  void ReadSectionKeys(const std::string& Section, std::vector<std::string>& List) const override;
  bool ReadString(const std::string& Key, std::string& Value) const override;
  bool Save() override;
  // Drops the document, applies the base, then reads the file when it exists (an empty
  // document otherwise). A file that exists but cannot be read raises EFOpenError
  // "Cannot open file %s".
  bool SetFileName(const std::string& Name) override;
  bool SyncWith(const TCustomKeyValueStorage& Other, std::vector<std::string>* Changes) override;
  bool SameAs(const TCustomKeyValueStorage& Other, std::vector<std::string>* Differences) const override;
  bool WriteString(const std::string& Key, const std::string& Value) override;
  // EraseSection and DeleteKey for many sections or keys in one pass each (false when
  // read-only): the synchronisation removes what the other store lacks this way.
  bool EraseSections(const std::vector<std::string>& Sections);
  bool DeleteKeys(const std::string& Section, const std::vector<std::string>& Names);

  // Section := the text before the first "/", Name := the whole rest, both trimmed
  // (as the file's lines are). False when Name holds another "/" or either part is empty.
  static bool SplitKey(const std::string& Key, std::string& Section, std::string& Name);

  const TIniDocument& IniDocument() const { return FIniDocument; }
  // Replaces the document (no save, no change of Modified).
  void SetIniDocument(TIniDocument Document) { FIniDocument = std::move(Document); }

 private:
  TIniDocument FIniDocument;
};

// A layer made from lines of text (no file).
class TKeyValueStorageMemIni : public TCustomKeyValueStorageINI {
 public:
  using TCustomKeyValueStorageINI::TCustomKeyValueStorageINI;
};

// A layer loaded from a file.
class TKeyValueStorageIniFile : public TCustomKeyValueStorageINI {
 public:
  using TCustomKeyValueStorageINI::TCustomKeyValueStorageINI;
};

// The whole text of a settings file. Raises EFOpenError "Cannot open file %s: <reason>" when
// the file cannot be read (or is not a regular file: a folder, a FIFO), the reason in the
// system's words.
std::string ReadSettingsFileText(const std::string& FileName);

// Reads a whole INI file into a document. Raises EFOpenError "Cannot open file %s" when
// the file exists but cannot be read (or is not a regular file).
TIniDocument LoadIniDocument(const std::string& FileName);

// Whether a file or folder of that name exists.
bool PathExists(const std::string& Name);

}  // namespace quorvel

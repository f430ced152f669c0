// Loading, saving and comparing the scorer accounts in the settings.
#include "foundation/accounts/ManualAnalysisUserList.h"

#include <algorithm>

#include "foundation/Exceptions.h"
#include "foundation/TextHelpers.h"
#include "foundation/settings/QuorvelKeyValueId.h"

namespace quorvel {

// Builds the settings key by appending the number to the prefix that the key converter gives, so
// index 3 ends in "3". The store and its converter are used unchecked here; Load, Save and
// IsChanged test both before they call it.
std::string TManualAnalysisUserList::KeyOf(int32_t Index) const {
  return FSettingsStore->KeyConverter()->IdToKey(kvManualAnalysisUsers) + std::to_string(Index);
}

TManualAnalysisUser& TManualAnalysisUserList::GetUser(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw ERangeError("List index out of bounds (" + std::to_string(Index) + ")");
  return *FItems[static_cast<size_t>(Index)];
}

int32_t TManualAnalysisUserList::IndexOfName(const std::string& Name) const {
  const auto Found =
      std::find_if(FItems.begin(), FItems.end(), [&Name](const auto& U) { return SameText(U->Name(), Name); });
  return Found == FItems.end() ? -1 : static_cast<int32_t>(Found - FItems.begin());
}

// Names are matched ignoring case, so adding "ann" when "Ann" exists returns the index of "Ann"
// and keeps its spelling. A new account still lacks a password digest, so IsValid fails and Load
// would skip its saved line until SetPassword has stored one of 32 characters.
int32_t TManualAnalysisUserList::Add(const std::string& Name) {
  const int32_t Existing = IndexOfName(Name);
  if (Existing >= 0) return Existing;
  auto User = std::make_unique<TManualAnalysisUser>();
  User->SetName(Name);
  FItems.push_back(std::move(User));
  return Count() - 1;
}

void TManualAnalysisUserList::Delete(int32_t Index) {
  GetUser(Index);  // range check
  FItems.erase(FItems.begin() + Index);
}

// The list is emptied before the store is checked, so a failed call also discards the accounts
// held before.
bool TManualAnalysisUserList::Load(TSettingsLayerMask Layer) {
  FItems.clear();
  if (FSettingsStore == nullptr || FSettingsStore->KeyConverter() == nullptr) return false;
  FLayer = Layer;
  try {
    for (int32_t N = 0;; ++N) {
      std::string Line;
      // Only a missing key ends the loop. An empty line, as Save leaves behind, yields an account
      // without a name, which IsValid rejects, and reading goes on with the next number.
      if (!FSettingsStore->ReadString(KeyOf(N), Line, Layer)) return true;
      auto User = std::make_unique<TManualAnalysisUser>();
      User->FromCSV(Line);
      if (User->IsValid()) FItems.push_back(std::move(User));
    }
  } catch (const Exception&) {
    return false;
  }
}

bool TManualAnalysisUserList::Save(TSettingsLayer Layer) {
  if (FSettingsStore == nullptr || FSettingsStore->KeyConverter() == nullptr) return false;
  try {
    for (int32_t I = 0; I < Count(); ++I) {
      if (!FSettingsStore->WriteString(KeyOf(I), FItems[static_cast<size_t>(I)]->ToCSV(), Layer)) return false;
    }
    // Lines of accounts that are gone stay as empty keys.
    for (int32_t N = Count();; ++N) {
      std::string Line;
      // The read must come before the write: it finds the end of the stored run. Writing blindly
      // would create key after key and the loop would not end.
      if (!FSettingsStore->ReadString(KeyOf(N), Line, Layer)) break;
      if (!Line.empty() && !FSettingsStore->WriteString(KeyOf(N), "", Layer)) return false;
    }
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool TManualAnalysisUserList::IsChanged() const {
  if (FSettingsStore == nullptr || FSettingsStore->KeyConverter() == nullptr) return false;
  // A mask of 0 means that nothing was loaded yet, so having any account already counts as a
  // change.
  bool Changed = FLayer == 0 && Count() > 0;
  int32_t N = 0, Empty = 0;
  try {
    while (!Changed) {
      std::string Line;
      if (!FSettingsStore->ReadString(KeyOf(N), Line, FLayer)) break;
      if (Line.empty()) {
        ++Empty;
      } else {
        Changed = N >= Count() || Line != FItems[static_cast<size_t>(N)]->ToCSV();
      }
      ++N;
    }
    // Emptied lines do not count as accounts: with two accounts and three stored lines, the last
    // one empty, N is 3 and Empty is 1, and 3 - 1 matches the count of 2.
    if (!Changed) Changed = Count() != N - Empty;
  } catch (const Exception&) {
    // what was found so far stands
  }
  return Changed;
}

}  // namespace quorvel

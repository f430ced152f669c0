// Fuzz target of the settings files: any bytes are read as an INI text and as a user
// settings file to upgrade. Writing a document and reading it again must give the same
// text; a key that a store accepts must read back as written without adding keys; two
// stores of addressable keys become equal within three synchronisations; an upgraded
// file needs no second upgrade. Anything else (a crash, a sanitizer report, an
// exception) is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/TextHelpers.h"
#include "foundation/log/ApplicINI.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/settings/KeyValueStorage.h"
#include "foundation/settings/QVProgramINIUpgrade.h"

using namespace quorvel;

namespace {

constexpr size_t MaxInput = 1 << 16;

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "settings_ini_fuzz: %s\n", What);
  std::abort();
}

void Check(bool Condition, const char* What) {
  if (!Condition) Fail(What);
}

size_t KeyCount(const TIniDocument& Doc) {
  size_t N = 0;
  for (const std::string& Section : Doc.SectionNames()) N += Doc.KeyNames(Section).size();
  return N;
}

// Every key of the store can be reached by its "Section/Name" text.
bool AllAddressable(const TCustomKeyValueStorageINI& Store) {
  std::vector<std::string> Keys;
  Store.GetAllKeys(Keys);
  for (const std::string& Key : Keys) {
    std::string Section, Name;
    if (!TCustomKeyValueStorageINI::SplitKey(Key, Section, Name)) return false;
  }
  std::vector<std::string> Sections;
  Store.ReadSections(Sections);
  for (const std::string& Section : Sections) {
    if (Section.empty() || Section.find('/') != std::string::npos) return false;
  }
  return true;
}

std::unique_ptr<TKeyValueStorageMemIni> Store(std::string_view Text) {
  auto S = std::make_unique<TKeyValueStorageMemIni>();
  S->SetIniDocument(TIniDocument::FromText(Text));
  return S;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The upgrade logs the values it drops: a site INI of our own turns the log file off.
  char Name[] = "/tmp/settings_ini_fuzz-XXXXXX";
  const int Fd = ::mkstemp(Name);
  if (Fd < 0) Fail("no temporary site INI");
  const std::string Site = "[ApplicationLogging]\nCodeSiteWriteToFile=0\n";
  if (::write(Fd, Site.data(), Site.size()) != static_cast<ssize_t>(Site.size())) Fail("no temporary site INI");
  ::close(Fd);
  ::setenv("QUORVEL_SITE_INI", Name, 1);
  InitializeApplicINI();
  ApplicationLog().SetCategories(0);
  ::unlink(Name);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > MaxInput) return 0;
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  try {
    // Written text is a fixed point of reading.
    const TIniDocument Doc = TIniDocument::FromText(Text);
    const std::string Written = Doc.Text();
    Check(TIniDocument::FromText(Written).Text() == Written, "written text reads back differently");

    // "key NUL value NUL rest": the key is written into the document of the rest.
    const size_t Nul1 = Text.find('\0');
    const size_t Nul2 = Nul1 == std::string::npos ? std::string::npos : Text.find('\0', Nul1 + 1);
    if (Nul2 != std::string::npos) {
      const std::string Key = Text.substr(0, Nul1);
      const std::string Value = Text.substr(Nul1 + 1, Nul2 - Nul1 - 1);
      auto S = Store(std::string_view(Text).substr(Nul2 + 1));
      const size_t Before = KeyCount(S->IniDocument());
      std::string Old;
      const bool HadKey = S->ReadValue(Key, Old);
      if (S->WriteString(Key, Value)) {
        const TIniDocument Again = TIniDocument::FromText(S->IniDocument().Text());
        std::string Section, Name, Read;
        TCustomKeyValueStorageINI::SplitKey(Key, Section, Name);
        Check(Again.ReadString(Section, Name, Read) && Read == Trim(Value), "written value reads back wrong");
        Check(KeyCount(Again) <= Before + (HadKey ? 0 : 1), "a write added keys");
      }
    }

    // Two halves as two stores: synchronising makes them equal.
    auto A = Store(std::string_view(Text).substr(0, Size / 2));
    auto B = Store(std::string_view(Text).substr(Size / 2));
    if (AllAddressable(*A) && AllAddressable(*B)) {
      for (int I = 0; I < 3; ++I) A->SyncWith(*B, nullptr);
      Check(A->SameAs(*B, nullptr), "stores differ after three synchronisations");
    }

    // The user-file upgrade; an upgraded file is at the current version.
    TQVUserINIUpgradeV0toV2 Upgrade;
    Upgrade.UpgradeText(Text);
    const std::string New = Upgrade.NewText();
    TQVUserINIUpgradeV0toV2 Again;
    Again.UpgradeText(New);
    Check(!Again.IsChanged(), "an upgraded file is upgraded again");
  } catch (const std::exception& E) {
    std::fprintf(stderr, "settings_ini_fuzz: exception %s\n", E.what());
    std::abort();
  }
  return 0;
}

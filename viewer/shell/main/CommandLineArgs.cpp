// The viewer's command-line grammar.
#include "viewer/shell/main/CommandLineArgs.h"

#include <filesystem>

#include "foundation/Paths.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

namespace {

// Sorts command-line parameters into switches, named values and things to search for. TakeSwitch
// and TakeValue both match through AfterName and erase what they take, so the caller's list
// shrinks to the remaining arguments, which ClassifyArgument can then judge one at a time. File
// system errors count as "not there" and do not throw.
bool NamesExistingPath(const std::string& Parameter) {
  std::error_code Ec;
  return std::filesystem::exists(Parameter, Ec);
}

// The parameter's text after the prefix and Name; false when it does not start so.
bool AfterName(const std::string& Parameter, const std::string& Name, std::string& Rest) {
  // The length test comes first, so an empty parameter is never indexed.
  if (Parameter.size() < Name.size() + 1 || (Parameter[0] != '-' && Parameter[0] != '/')) return false;
  if (!SameText(Parameter.substr(1, Name.size()), Name)) return false;
  // An absolute path also starts with "/", so an existing one is left in the list as a file.
  if (Parameter[0] == '/' && NamesExistingPath(Parameter)) return false;
  Rest = Parameter.substr(Name.size() + 1);
  return true;
}

}  // namespace

bool TakeSwitch(std::vector<std::string>& Parameters, const std::string& Name) {
  std::string Rest;
  for (auto It = Parameters.begin(); It != Parameters.end(); ++It) {
    if (!AfterName(*It, Name, Rest)) continue;
    Parameters.erase(It);
    return true;
  }
  return false;
}

bool TakeValue(std::vector<std::string>& Parameters, const std::string& Name, std::string& Value) {
  Value.clear();
  std::string Rest;
  for (auto It = Parameters.begin(); It != Parameters.end(); ++It) {
    // For "-template=a.xml" Rest is "=a.xml" and Value "a.xml". Without a separator the parameter
    // stays in the list; "-template=" is taken with an empty Value.
    if (!AfterName(*It, Name, Rest) || Rest.empty() || (Rest[0] != ':' && Rest[0] != '=')) continue;
    Value = Rest.substr(1);
    Parameters.erase(It);
    return true;
  }
  return false;
}

TSearchArgument ClassifyArgument(const std::string& Argument) {
  TSearchArgument A;
  std::error_code Ec;
  if (!HasWildcards(Argument) && std::filesystem::is_regular_file(Argument, Ec)) {
    A.Kind = TSearchArgument::TKind::File;
    return A;
  }
  if (!HasWildcards(Argument) && std::filesystem::is_directory(Argument, Ec)) {
    A.Kind = TSearchArgument::TKind::Folder;
    A.Folder = Argument;
    return A;
  }
  const std::string Path = NormalizePathDelimiters(Argument);
  A.Folder = ExtractFilePath(Path);
  const std::string Name = ExtractFileName(Path);
  // "night" becomes "night*.*", while "night.e*" stays as it is.
  A.Mask = Name.find('.') != std::string::npos ? Name : Name + "*.*";
  return A;
}

}  // namespace quorvel

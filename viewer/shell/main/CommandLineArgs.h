// The viewer's command-line grammar: switches and named values ("-readonly",
// "/template=file") taken out of the parameters, and how a remaining argument is searched.
#pragma once

#include <string>
#include <vector>

namespace quorvel {

// Takes the first parameter that is "-" or "/" followed by Name (any case; what follows the
// name is not examined) out of Parameters; whether there was one. A parameter that names an
// existing path is a file, never a switch.
bool TakeSwitch(std::vector<std::string>& Parameters, const std::string& Name);
// The same for "-Name:value" or "/Name=value": Value is the rest after ":" or "=" (empty
// when absent).
bool TakeValue(std::vector<std::string>& Parameters, const std::string& Name, std::string& Value);

// How an argument is searched: a file as it is, a folder as the new start folder, anything
// else as a mask (with "*.*" appended when it has no "."), whose folder part becomes the
// start folder.
struct TSearchArgument {
  enum class TKind { File, Folder, Mask };
  TKind Kind = TKind::Mask;
  std::string Folder;  // the start folder for Folder and Mask (empty: keep the current one)
  std::string Mask;    // the mask for Mask
};
TSearchArgument ClassifyArgument(const std::string& Argument);

}  // namespace quorvel

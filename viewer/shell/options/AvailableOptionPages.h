// The registry of option pages: the page classes the options dialog makes one page of each,
// in the order they were registered, which is the order of the pages and of the first-level
// categories in its tree. The program registers its pages with one call at start-up
// (RegisterOptionPages); tests register their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {

class TCustomFrmOptionsFramework;
class TFrmOptions;

// A page class: its name and how a page of it is made for a dialog.
struct TOptionPageClass {
  std::string ClassName;
  std::function<std::unique_ptr<TCustomFrmOptionsFramework>(TFrmOptions& Dialog)> Create;
};

// Does not own the pages it makes. GUI thread only.
class TAvailableOptionPagesList {
 public:
  void Add(TOptionPageClass PageClass) { FItems.push_back(std::move(PageClass)); }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // Raises EProgram for an index out of range.
  const TOptionPageClass& Items(int32_t Index) const;
  void Clear() { FItems.clear(); }

 private:
  std::vector<TOptionPageClass> FItems;
};

// The one registry of the process, made on first use.
TAvailableOptionPagesList& AvailableOptionPages();

// Replaces the registry's contents with the program's pages in their order.
void RegisterOptionPages();

}  // namespace quorvel

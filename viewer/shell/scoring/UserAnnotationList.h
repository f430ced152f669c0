// The annotation definitions a scorer picks from while scoring by hand (plain annotations,
// sleep stages and palette actions), kept as one owning list, and their XML form: every
// document is checked against the user-annotations schema before anything is read from it.
// The list knows no Qt: the schema and the built-in lists reach it as texts
// (UserAnnotationResources.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/Root.h"
#include "foundation/xml/XMLDOMDocument.h"

namespace quorvel {

// The kind of a list or of an item; also used as a filter.
enum TUserAnnotationsListType : uint8_t {
  ualtAutoDetect = 0,      // loading: the kind the document names
  ualtAll = 1,             // filter: every item
  ualtProgramDefault = 2,  // the built-in list of the scoring method
  ualtLaboratory = 3,      // the laboratory's list
  ualtUser = 4,            // the user's own list
  ualtAction = 5,          // palette actions added by the program
  ualtTemporary = 6,       // one-off items made at run time
};
// The kind of items read from a document that names none of the seven kinds: only the
// filter ualtAll selects them.
inline constexpr TUserAnnotationsListType ualtUnknown = static_cast<TUserAnnotationsListType>(255);

// The enumeration name of a kind ("ualtLaboratory"); empty outside the seven.
std::string UserAnnotationsListTypeName(TUserAnnotationsListType Kind);
// The kind of an enumeration name (exact case); ualtUnknown for any other text.
TUserAnnotationsListType UserAnnotationsListTypeOfName(const std::string& Name);

// One definition. Durations in seconds, -1 when not given. ShortCuts holds the keys, each
// between double quotes, joined by commas ("\"0\",\"w\""); a text without a double quote
// is one key.
class TUserAnnotationListItem : public TObject {
 public:
  bool Sticky = false;
  int32_t ActionId = -1;
  std::string Text;
  std::string Category;
  double Duration = -1;
  double DurationMin = -1;
  double DurationMax = -1;
  std::string Hint;
  TUserAnnotationsListType ListKind = ualtUnknown;
  std::string ShortCuts;
  std::string SubCategory;
  bool UserEditable = false;

  // The keys of ShortCuts in order (empty parts dropped).
  std::vector<std::string> ShortCutParts() const;
  bool HasShortCuts() const { return !ShortCutParts().empty(); }
};

// The owning list of definitions. OnChange fires after every change unless an update
// bracket is open (then once when the outermost closes). GUI thread only.
class TUserAnnotationList : public TObject {
 public:
  using TChangeEvent = std::function<void(TUserAnnotationList* Sender)>;

  TUserAnnotationList() = default;
  ~TUserAnnotationList() override;
  TUserAnnotationList(const TUserAnnotationList&) = delete;
  TUserAnnotationList& operator=(const TUserAnnotationList&) = delete;

  // Appends a new item with these fields; its index.
  int32_t AddNew(TUserAnnotationsListType Kind, const std::string& Category, const std::string& SubCategory,
                 double Duration, double DurationMin, double DurationMax, const std::string& ShortCuts,
                 bool UserEditable, bool Sticky, const std::string& Text, const std::string& Hint, int32_t ActionId);
  // Appends Item, which the list then owns; its index.
  int32_t Add(std::unique_ptr<TUserAnnotationListItem> Item);
  void Delete(int32_t Index);
  void Clear();
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // Null outside the list.
  TUserAnnotationListItem* Items(int32_t Index) const;
  int32_t IndexOf(const TUserAnnotationListItem* Item) const;

  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  bool IsUpdating() const { return FUpdateCount > 0; }
  void Changed();
  TChangeEvent OnChange;

  // The first item one of whose keys equals Key exactly (case-sensitive); -1 when none.
  int32_t IndexOfShortcut(const std::string& Key) const;
  int32_t IndexOfActionId(int32_t Id) const;
  // The non-empty categories of the items of Kind (every item for ualtAll), sorted and
  // without duplicates, both ignoring case.
  std::vector<std::string> GetCategories(TUserAnnotationsListType Kind) const;
  // The same for the subcategories of the items whose category is Category ignoring case
  // (any category when it is empty).
  std::vector<std::string> GetSubCategories(const std::string& Category, TUserAnnotationsListType Kind) const;
  // Deletes every item that repeats an earlier one: same action id and kind, text,
  // category and subcategory equal ignoring case.
  void RemoveDuplicates();

  // Each appends the items of a document that passes the schema, as Kind (ualtAutoDetect:
  // the kind the document names); false and nothing added for a missing file, a text that
  // is no XML or a document that fails the schema.
  bool LoadFromFile(TUserAnnotationsListType Kind, const std::string& FileName);
  bool LoadFromStream(TUserAnnotationsListType Kind, TStream* Stream);
  bool LoadFromText(TUserAnnotationsListType Kind, const std::string& Text);
  bool LoadFromXML(TUserAnnotationsListType Kind, TXMLDOMDocument& Document);
  // Deletes the items of Kind (every item for ualtAll), then LoadFromXML.
  bool ReplaceKind(TUserAnnotationsListType Kind, TXMLDOMDocument& Document);
  // A document naming ListType that holds the items of FilterKind (every item for
  // ualtAll); null when building it failed.
  std::unique_ptr<TXMLDOMDocument> ToXML(TUserAnnotationsListType ListType, TUserAnnotationsListType FilterKind) const;
  // ToXML written over FileName (beside it, then renamed), a name the user chose (checked as
  // every such name is, ChosenNameReason). False when nothing was written: the document could
  // not be built or the file not replaced; Error (when given) then says why, when the writer did.
  bool SaveToFile(TUserAnnotationsListType ListType, TUserAnnotationsListType FilterKind, const std::string& FileName,
                  std::string* Error = nullptr) const;
  // Whether the document passes the user-annotations schema; false for none.
  static bool IsValidXML(TXMLDOMDocument* Document);

 private:
  std::vector<std::unique_ptr<TUserAnnotationListItem>> FItems;
  int32_t FUpdateCount = 0;
};

}  // namespace quorvel

// The user annotation list and its XML form (see UserAnnotationList.h).
#include "viewer/shell/scoring/UserAnnotationList.h"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <string_view>
#include <utility>

#include "foundation/NumberFormat.h"
#include "foundation/FileWriter.h"
#include "foundation/TextHelpers.h"
#include "viewer/shell/scoring/UserAnnotationResources.h"

namespace quorvel {

namespace {

// Indexed by the enumeration value, so the order must follow TUserAnnotationsListType. These names
// are also what AnnotationListType holds in the XML, so changing one makes existing documents load
// as ualtUnknown.
constexpr std::array<const char*, 7> KindNames = {
    "ualtAutoDetect", "ualtAll", "ualtProgramDefault", "ualtLaboratory", "ualtUser", "ualtAction", "ualtTemporary"};

// The one test behind the category lists, ReplaceKind and ToXML, so ualtAll means the same in each
// of them.
bool SelectsKind(TUserAnnotationsListType Filter, TUserAnnotationsListType Kind) {
  return Filter == ualtAll || Filter == Kind;
}

// The child element named exactly Name; none when missing.
TXMLNode Child(TXMLDOMDocument& Document, TXMLNode Parent, const char* Name) {
  return Document.FindNodeByName(Parent, Name, true, false, NODE_ELEMENT);
}

std::string ChildText(TXMLDOMDocument& Document, TXMLNode Parent, const char* Name) {
  return Document.GetNodeText(Child(Document, Parent, Name), "");
}

double ReadDuration(TXMLDOMDocument& Document, TXMLNode Parent, const char* Name) {
  long double Value = 0;
  // A text that is no number gives -1, the value that stands for a duration not given. The
  // document's own format settings decide how the number is read, not those of the user's system.
  if (!TryStrToFloat(ChildText(Document, Parent, Name), Value, Document.FormatSettings())) return -1;
  return static_cast<double>(Value);
}

// Sorted and free of duplicates, both ignoring case; the first spelling met stays.
std::vector<std::string> SortedTexts(std::vector<std::string> Texts) {
  // Sorting by upper case puts spellings that differ in case next to each other, which std::unique
  // needs; the stable sort keeps them in input order, so the first one survives. "Sleep",
  // "arousal", "SLEEP" becomes "arousal", "Sleep".
  std::stable_sort(Texts.begin(), Texts.end(),
                   [](const std::string& A, const std::string& B) { return UpperCase(A) < UpperCase(B); });
  Texts.erase(std::unique(Texts.begin(), Texts.end(),
                          [](const std::string& A, const std::string& B) { return SameText(A, B); }),
              Texts.end());
  return Texts;
}

}  // namespace

std::string UserAnnotationsListTypeName(TUserAnnotationsListType Kind) {
  // ualtUnknown is 255 and fails this bound, so it gives an empty name.
  return Kind < KindNames.size() ? KindNames.at(Kind) : std::string();
}

TUserAnnotationsListType UserAnnotationsListTypeOfName(const std::string& Name) {
  for (size_t I = 0; I < KindNames.size(); ++I) {
    if (Name == KindNames.at(I)) return static_cast<TUserAnnotationsListType>(I);
  }
  return ualtUnknown;
}

std::vector<std::string> TUserAnnotationListItem::ShortCutParts() const {
  std::vector<std::string> Parts;
  std::string Rest = ShortCuts;
  // Each call takes one part off the front of Rest, and the loop ends when nothing is left. The
  // text "0","w" with its quotes gives the two keys 0 and w.
  while (!Rest.empty()) {
    std::string Part;
    ExtractQuotedText(Rest, false, Part);
    if (!Part.empty()) Parts.push_back(std::move(Part));
  }
  return Parts;
}

TUserAnnotationList::~TUserAnnotationList() = default;

// ShortCuts must already be in the quoted, comma-joined form that ShortCutParts reads; LoadFromXML
// builds it so. The fields are stored unchecked.
int32_t TUserAnnotationList::AddNew(TUserAnnotationsListType Kind, const std::string& Category,
                                    const std::string& SubCategory, double Duration, double DurationMin,
                                    double DurationMax, const std::string& ShortCuts, bool UserEditable, bool Sticky,
                                    const std::string& Text, const std::string& Hint, int32_t ActionId) {
  auto Item = std::make_unique<TUserAnnotationListItem>();
  Item->ListKind = Kind;
  Item->Category = Category;
  Item->SubCategory = SubCategory;
  Item->Duration = Duration;
  Item->DurationMin = DurationMin;
  Item->DurationMax = DurationMax;
  Item->ShortCuts = ShortCuts;
  Item->UserEditable = UserEditable;
  Item->Sticky = Sticky;
  Item->Text = Text;
  Item->Hint = Hint;
  Item->ActionId = ActionId;
  return Add(std::move(Item));
}

int32_t TUserAnnotationList::Add(std::unique_ptr<TUserAnnotationListItem> Item) {
  // Item must not be null: the searches, the category lists and ToXML use each stored item without
  // a check.
  FItems.push_back(std::move(Item));
  Changed();
  return Count() - 1;
}

void TUserAnnotationList::Delete(int32_t Index) {
  // An index outside the list is ignored and raises no OnChange.
  if (Index < 0 || Index >= Count()) return;
  FItems.erase(FItems.begin() + Index);
  Changed();
}

void TUserAnnotationList::Clear() {
  FItems.clear();
  Changed();
}

TUserAnnotationListItem* TUserAnnotationList::Items(int32_t Index) const {
  // The list keeps ownership. Adding or deleting other items leaves the pointer good, since the
  // vector moves its unique_ptrs and not the items; deleting this item ends it.
  return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
}

int32_t TUserAnnotationList::IndexOf(const TUserAnnotationListItem* Item) const {
  for (int32_t I = 0; I < Count(); ++I) {
    // Compares addresses, not contents, so an equal copy of an item is not found.
    if (FItems[static_cast<size_t>(I)].get() == Item) return I;
  }
  return -1;
}

void TUserAnnotationList::EndUpdate() {
  // A call without an open bracket does nothing, so the count cannot fall below zero and wrongly
  // hold back later changes.
  if (FUpdateCount == 0) return;
  // Closing the outermost bracket calls OnChange even when nothing was changed inside it.
  if (--FUpdateCount == 0) Changed();
}

void TUserAnnotationList::Changed() {
  if (OnChange && !IsUpdating()) OnChange(this);
}

int32_t TUserAnnotationList::IndexOfShortcut(const std::string& Key) const {
  for (int32_t I = 0; I < Count(); ++I) {
    // Keys are compared whole after splitting, so "F1" does not match an item whose key is "F10".
    // When two items share a key, the earlier one wins.
    const std::vector<std::string> Parts = FItems[static_cast<size_t>(I)]->ShortCutParts();
    if (std::find(Parts.begin(), Parts.end(), Key) != Parts.end()) return I;
  }
  return -1;
}

int32_t TUserAnnotationList::IndexOfActionId(int32_t Id) const {
  // Items without an action carry -1, so asking for -1 finds the first of those.
  for (int32_t I = 0; I < Count(); ++I) {
    if (FItems[static_cast<size_t>(I)]->ActionId == Id) return I;
  }
  return -1;
}

std::vector<std::string> TUserAnnotationList::GetCategories(TUserAnnotationsListType Kind) const {
  std::vector<std::string> Texts;
  for (const auto& Item : FItems) {
    if (SelectsKind(Kind, Item->ListKind) && !Item->Category.empty()) Texts.push_back(Item->Category);
  }
  return SortedTexts(std::move(Texts));
}

std::vector<std::string> TUserAnnotationList::GetSubCategories(const std::string& Category,
                                                               TUserAnnotationsListType Kind) const {
  std::vector<std::string> Texts;
  for (const auto& Item : FItems) {
    if (SelectsKind(Kind, Item->ListKind) && !Item->SubCategory.empty() &&
        (Category.empty() || SameText(Item->Category, Category)))
      Texts.push_back(Item->SubCategory);
  }
  return SortedTexts(std::move(Texts));
}

void TUserAnnotationList::RemoveDuplicates() {
  // Durations, hint, shortcuts and flags are not compared: a later item that differs in these
  // alone is a repeat and goes, and the earlier item keeps its own values.
  const auto Same = [](const TUserAnnotationListItem& A, const TUserAnnotationListItem& B) {
    return A.ActionId == B.ActionId && A.ListKind == B.ListKind && SameText(A.Text, B.Text) &&
           SameText(A.Category, B.Category) && SameText(A.SubCategory, B.SubCategory);
  };
  bool Removed = false;
  for (size_t I = 0; I < FItems.size(); ++I) {
    // Refers to the item itself, not to its slot, and the erasing below touches later slots alone,
    // so it stays good throughout the pass.
    const TUserAnnotationListItem& Kept = *FItems[I];
    const auto Later =
        std::remove_if(FItems.begin() + static_cast<std::ptrdiff_t>(I) + 1, FItems.end(),
                       [&](const std::unique_ptr<TUserAnnotationListItem>& Item) { return Same(Kept, *Item); });
    if (Later != FItems.end()) {
      FItems.erase(Later, FItems.end());
      Removed = true;
    }
  }
  // One notification covers the whole pass, and a list without repeats raises none.
  if (Removed) Changed();
}

bool TUserAnnotationList::LoadFromFile(TUserAnnotationsListType Kind, const std::string& FileName) {
  std::error_code Error;
  // The error_code form reports a failed file query as false instead of throwing; a directory is
  // turned away here as well.
  if (!std::filesystem::is_regular_file(FileName, Error)) return false;
  TXMLDOMDocument Document;
  return Document.LoadFromFile(FileName) && LoadFromXML(Kind, Document);
}

bool TUserAnnotationList::LoadFromStream(TUserAnnotationsListType Kind, TStream* Stream) {
  if (Stream == nullptr) return false;
  TXMLDOMDocument Document;
  return Document.LoadFromStream(*Stream) && LoadFromXML(Kind, Document);
}

bool TUserAnnotationList::LoadFromText(TUserAnnotationsListType Kind, const std::string& Text) {
  TXMLDOMDocument Document;
  return Document.LoadFromXML(Text) && LoadFromXML(Kind, Document);
}

bool TUserAnnotationList::LoadFromXML(TUserAnnotationsListType Kind, TXMLDOMDocument& Document) {
  // The check comes before the bracket and before any item is added, so a refused document leaves
  // the list as it was and raises no OnChange.
  if (!IsValidXML(&Document)) return false;
  if (Kind == ualtAutoDetect) {
    TXMLNode TypeNode = Document.FindNodeByName(nullptr, "AnnotationListType", true, true, NODE_ELEMENT);
    // A document without a recognised type name is still loaded; its items get ualtUnknown.
    Kind = TypeNode == nullptr ? ualtUnknown : UserAnnotationsListTypeOfName(Document.GetNodeText(TypeNode, ""));
  }
  // AddNew reports a change for each item; the bracket folds these into one OnChange at the end.
  BeginUpdate();
  for (TXMLNode Node : Document.SelectNodes("/Quorvel/ManualScoring/UserAnnotations/Annotation", nullptr)) {
    int32_t ActionId = -1;
    // The fallback is set again because a failed conversion may have written to ActionId.
    if (!TryStrToInt(ChildText(Document, Node, "ActionId"), ActionId)) ActionId = -1;
    std::vector<std::string> Keys;
    Document.GetChildTexts(Child(Document, Node, "ShortCuts"), "ShortCut", Keys);
    std::string ShortCuts;
    // Turns the ShortCut elements into the form ShortCutParts splits: the keys 0 and w become
    // "0","w" with their quotes. The quotes keep a key that is itself a comma apart from the
    // separators.
    for (const std::string& Key : Keys) {
      if (Key.empty()) continue;
      if (!ShortCuts.empty()) ShortCuts += ",";
      ShortCuts += QuoteStr(Key);
    }
    AddNew(Kind, ChildText(Document, Node, "Category"), ChildText(Document, Node, "SubCategory"),
           ReadDuration(Document, Node, "Duration"), ReadDuration(Document, Node, "DurationMin"),
           ReadDuration(Document, Node, "DurationMax"), ShortCuts,
           Document.ReadBool(Child(Document, Node, "UserEditable"), false),
           Document.ReadBool(Child(Document, Node, "Sticky"), false), ChildText(Document, Node, "Text"),
           ChildText(Document, Node, "Hint"), ActionId);
  }
  EndUpdate();
  return true;
}

bool TUserAnnotationList::ReplaceKind(TUserAnnotationsListType Kind, TXMLDOMDocument& Document) {
  // LoadFromXML opens and closes a bracket of its own inside this one, taking the count from 1 to
  // 2 and back, so deletion and loading together raise a single OnChange.
  BeginUpdate();
  std::erase_if(FItems, [Kind](const std::unique_ptr<TUserAnnotationListItem>& Item) {
    return SelectsKind(Kind, Item->ListKind);
  });
  const bool Loaded = LoadFromXML(Kind, Document);
  // Runs whether or not the document was accepted, so the bracket is closed and the deletion is
  // reported in either case.
  EndUpdate();
  return Loaded;
}

// ListType is merely the name written into the document, while FilterKind chooses the items. An
// item's own kind is not written: on loading, all items of a document take one kind, so saving
// with ualtAll merges the kinds.
std::unique_ptr<TXMLDOMDocument> TUserAnnotationList::ToXML(TUserAnnotationsListType ListType,
                                                            TUserAnnotationsListType FilterKind) const {
  try {
    auto Document = std::make_unique<TXMLDOMDocument>();
    TXMLNode List = Document->ForcePath(nullptr, "Quorvel/ManualScoring/UserAnnotations", false);
    Document->AddElement(List, "AnnotationListType", UserAnnotationsListTypeName(ListType));
    const auto Bool = [](bool Value) { return std::string(Value ? "True" : "False"); };
    for (const auto& Item : FItems) {
      if (!SelectsKind(FilterKind, Item->ListKind)) continue;
      TXMLNode Node = Document->AddElement(List, "Annotation");
      // Left out when there is no action; LoadFromXML falls back to -1 for it. The durations below
      // are written even when they are -1.
      if (Item->ActionId != -1) Document->AddInt64Element(Node, "ActionId", Item->ActionId);
      Document->AddElement(Node, "Category", Item->Category);
      Document->AddElement(Node, "SubCategory", Item->SubCategory);
      Document->AddFloatElement(Node, "Duration", Item->Duration);
      Document->AddFloatElement(Node, "DurationMin", Item->DurationMin);
      Document->AddFloatElement(Node, "DurationMax", Item->DurationMax);
      // The keys are written one element each and without their quotes, which LoadFromXML puts
      // back.
      const std::vector<std::string> Keys = Item->ShortCutParts();
      if (!Keys.empty()) Document->AddStringListElement(Node, "ShortCuts", Keys, "ShortCut");
      Document->AddElement(Node, "UserEditable", Bool(Item->UserEditable));
      Document->AddElement(Node, "Sticky", Bool(Item->Sticky));
      Document->AddElement(Node, "Hint", Item->Hint);
      Document->AddElement(Node, "Text", Item->Text);
    }
    return Document;
  } catch (const std::exception&) {
    // A standard exception at any step ends here, and the half-built document is freed on the way,
    // so callers see either a full document or null.
    return nullptr;
  }
}

bool TUserAnnotationList::SaveToFile(TUserAnnotationsListType ListType, TUserAnnotationsListType FilterKind,
                                     const std::string& FileName, std::string* Error) const {
  const std::unique_ptr<TXMLDOMDocument> Document = ToXML(ListType, FilterKind);
  std::string Reason;
  // The list's file is named in the settings: a name the user chose, never one of the program's own files or an
  // open recording.
  const bool Saved = Document != nullptr && WriteWholeFile(FileName, Document->GetXML(), Reason, ChosenNameOptions());
  // Error is overwritten on success too, so nothing from an earlier call remains in it.
  if (Error != nullptr) *Error = Reason;
  return Saved;
}

bool TUserAnnotationList::IsValidXML(TXMLDOMDocument* Document) {
  if (Document == nullptr) return false;
  std::string Reason;
  // The document is turned back into text and that text is checked, so one changed in memory is
  // judged as it now stands. The reason for a refusal is dropped; callers learn just yes or no.
  return ValidateXMLWithSchema(Document->GetXML(), UserAnnotationResourceText("XSDUserAnnotations"), Reason);
}

}  // namespace quorvel

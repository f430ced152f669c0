// The keyboard page's table, from the main menu's command table, the screen's key table and
// the tables of sleep scoring.
#include "viewer/shell/help/KeyTable.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

#include "foundation/Exceptions.h"
#include "viewer/display/container/ContainerKeys.h"
#include "viewer/display/container/PopupMenuItems.h"
#include "viewer/shell/main/MainCommands.h"
#include "viewer/shell/scoring/ScoringKeys.h"
#include "viewer/shell/scoring/UserAnnotationList.h"
#include "viewer/shell/scoring/UserAnnotationResources.h"

namespace quorvel {

namespace {

// Derives the guide's keyboard tables from the tables the program itself works with, so that the
// page follows them. KeyTableRows lists the menu shortcuts and then tries keys and modifiers on
// the screen's key function, keeping those that yield an action text. ScoringKeyTableRows does the
// same for the scoring screen and then merges the annotation lists of two scoring methods.
// FillKeyTablePage turns both row lists into HTML and puts them in place of these two markers,
// which must match the page's text exactly.
constexpr const char* Marker = "<!-- KEY TABLE -->";
constexpr const char* ScoringMarker = "<!-- SCORING KEY TABLE -->";

// Drops each ampersand, so that &Open becomes Open; a doubled one, which would show as a single
// ampersand in a menu, vanishes too.
std::string WithoutAccelerator(const char* Caption) {
  std::string Text;
  for (const char* C = Caption; *C != 0; ++C)
    if (*C != '&') Text += *C;
  return Text;
}

// "File > Open > Recording(s)..." for a command of the table.
std::string MenuPath(const TMainCommand& Command) {
  std::string Path = WithoutAccelerator(Command.Caption);
  // Climbs from the command to the top and puts each parent in front: Recording(s)... becomes Open
  // > Recording(s)... and then File > Open > Recording(s)... The walk ends where no parent is
  // found, so the parent links must not form a circle.
  for (const TMainCommand* Parent = FindMainCommand(Command.Parent); Parent != nullptr;
       Parent = FindMainCommand(Parent->Parent))
    Path.insert(0, WithoutAccelerator(Parent->Caption) + " > ");
  return Path;
}

// An empty text means that the key gets no row. A new action must be given a text here, or its
// keys are missing from the page without notice.
std::string ScreenAction(TContainerKeyAction Action) {
  using A = TContainerKeyAction;
  switch (Action) {
    case A::AbortDrawing: return "Stop drawing the pages";
    case A::ActivateWindowAbove: return "Activate the time window above";
    case A::MoveWindowUp: return "Move the active time window up";
    case A::ActivateWindowBelow: return "Activate the time window below";
    case A::MoveWindowDown: return "Move the active time window down";
    case A::LastPage: return "Last page of the active time window";
    case A::FirstPage: return "First page of the active time window";
    case A::PageBack: return "1 page back";
    case A::PageBack10: return "10 pages back";
    case A::PageForward: return "1 page forward";
    case A::PageForward10: return "10 pages forward";
    case A::ActivateRowAbove: return "Activate the row above";
    case A::MoveRowUp: return "Move the active row up";
    case A::ActivateRowBelow: return "Activate the row below";
    case A::MoveRowDown: return "Move the active row down";
    case A::EditWindowTimes: return "Set the start and duration of the active time window";
    case A::PanelKeyHook: return "Held over a page: the period's edges and the side panels' borders can be dragged";
    case A::Inherited:
    case A::Consumed: break;
  }
  return {};
}

// The modifiers the key tables are asked with, in the order the page lists them.
constexpr struct {
  // Shift is what the key functions are asked with, Modifier the matching bits that are joined to
  // the key for its printed name. Both must name the same keys, or the page would show a shortcut
  // other than the one asked about.
  TShiftState Shift;
  TShortCut Modifier;
} KeyModifiers[] = {{0, 0},
                    {ssShift, scShift},
                    {ssCtrl, scCtrl},
                    {static_cast<TShiftState>(ssCtrl | ssShift), static_cast<TShortCut>(scCtrl | scShift)},
                    {ssAlt, scAlt}};

// The keys the screen's table is asked about, in the order the page lists them.
std::vector<uint16_t> ScreenKeys() {
  std::vector<uint16_t> Keys{VK_ESCAPE, VK_LEFT, VK_RIGHT, VK_HOME, VK_END, VK_PRIOR, VK_NEXT, VK_UP, VK_DOWN};
  // The codes of F1 to F24 follow one another, so counting up from VK_F1 reaches them all.
  for (uint16_t F = 0; F < 24; ++F) Keys.push_back(static_cast<uint16_t>(VK_F1 + F));
  // The virtual key codes of letters and digits equal their upper-case characters, so the
  // characters serve as keys.
  for (uint16_t C = 'A'; C <= 'Z'; ++C) Keys.push_back(C);
  for (uint16_t C = '0'; C <= '9'; ++C) Keys.push_back(C);
  return Keys;
}

std::string ScoringScreenAction(TScoringScreenKeyAction Action) {
  switch (Action) {
    case TScoringScreenKeyAction::DeleteSelectedAnnotation: return "Delete the selected event or stage";
    case TScoringScreenKeyAction::GoToFirstUnscored: return "Go to the first unscored epoch";
    case TScoringScreenKeyAction::None: break;
  }
  return {};
}

// The palette's items with the built-in list of a scoring method loaded, as sleep analysis
// fills it: the list, then the actions.
std::unique_ptr<TUserAnnotationList> PaletteItems(int32_t ScoringMethod) {
  auto List = std::make_unique<TUserAnnotationList>();
  if (!List->LoadFromText(ualtProgramDefault,
                          UserAnnotationResourceText(DefaultUserAnnotationsResource(ScoringMethod))))
    throw EQuorvel("The built-in annotation list of a scoring method cannot be read");
  // Runs before the palette action is added, so only the loaded items are compared with each
  // other.
  List->RemoveDuplicates();
  const TScoringPaletteAction& Delta = cDeltaPaletteAction;
  List->AddNew(ualtAction, "Actions", "", -1, -1, -1, Delta.ShortCut, false, Delta.Sticky, Delta.Text, Delta.Hint,
               Delta.ActionId);
  return List;
}

// Works character by character into a new string, so the ampersand of an entity just written is
// not escaped again. The method name R&K needs this.
std::string Escaped(const std::string& Text) {
  std::string Out;
  for (const char C : Text) {
    switch (C) {
      case '&': Out += "&amp;"; break;
      case '<': Out += "&lt;"; break;
      case '>': Out += "&gt;"; break;
      case '"': Out += "&quot;"; break;
      default: Out += C;
    }
  }
  return Out;
}

}  // namespace

std::vector<TKeyTableRow> KeyTableRows() {
  std::vector<TKeyTableRow> Rows;
  // Submenus and commands with an empty shortcut are left out; ShortCut must therefore point to a
  // string, even an empty one.
  for (const TMainCommand& C : MainCommands())
    if (!C.IsSubMenu && *C.ShortCut != 0) Rows.push_back({C.ShortCut, MenuPath(C), "Menu"});

  // The screen's keys as they act on the middle one of three windows, on its middle row of
  // three, with a page shown: every key the table acts on does something there.
  TContainerKeyState State;
  State.ActiveWindow = 1;
  State.WindowCount = 3;
  State.ActiveRow = 1;
  State.RowCount = 3;
  State.HasStart = true;
  for (const uint16_t Key : ScreenKeys()) {
    for (const auto& M : KeyModifiers) {
      // The key function only answers what a key would do in the given state, so State decides
      // which keys are listed. With the first window active, for instance, a key that moves up
      // might have nothing to do.
      const std::string Action = ScreenAction(ContainerKeyDown(Key, M.Shift, State));
      if (!Action.empty()) Rows.push_back({ShortCutToText(static_cast<TShortCut>(Key | M.Modifier)), Action, "Screen"});
    }
  }
  // Shift alone is not among ScreenKeys and is asked about separately. Only Shift is asked; the
  // Ctrl in the label is written by hand and must be kept in step with the key function.
  const std::string Hook = ScreenAction(ContainerKeyDown(VK_SHIFT, ssShift, State));
  if (!Hook.empty()) Rows.push_back({"Shift, Ctrl", Hook, "Screen"});
  return Rows;
}

std::vector<TKeyTableRow> ScoringKeyTableRows() {
  std::vector<TKeyTableRow> Rows;
  std::vector<uint16_t> ScreenKeysAsked = ScreenKeys();
  // Delete is missing from ScreenKeys; put in front, it leads the scoring rows.
  ScreenKeysAsked.insert(ScreenKeysAsked.begin(), VK_DELETE);
  for (const uint16_t Key : ScreenKeysAsked) {
    for (const auto& M : KeyModifiers) {
      const std::string Action = ScoringScreenAction(ScoringScreenKeyAction(Key, M.Shift, true));
      if (!Action.empty())
        Rows.push_back({ShortCutToText(static_cast<TShortCut>(Key | M.Modifier)), Action, "Scoring"});
    }
  }
  const struct {
    int32_t Method;
    const char* Name;
  } Methods[] = {{0, "R&K"}, {1, "AASM"}};
  std::vector<std::unique_ptr<TUserAnnotationList>> Lists;
  for (const auto& M : Methods) Lists.push_back(PaletteItems(M.Method));
  // Every key once, in the order the lists name them.
  std::vector<std::string> Keys;
  for (const auto& List : Lists) {
    for (int32_t I = 0; I < List->Count(); ++I) {
      for (const std::string& Key : List->Items(I)->ShortCutParts())
        if (std::find(Keys.begin(), Keys.end(), Key) == Keys.end()) Keys.push_back(Key);
    }
  }
  for (const std::string& Key : Keys) {
    std::vector<std::string> Texts;
    for (const auto& List : Lists) {
      const int32_t At = List->IndexOfShortcut(Key);
      // An empty text marks a key that this method's list does not use.
      Texts.push_back(At < 0 ? std::string() : List->Items(At)->Text);
    }
    std::string Action;
    // A text shared by all methods is written once, without a method name. Otherwise each text
    // gets its name: X and Y give X (R&K); Y (AASM), while X and an empty text give just X (R&K).
    if (std::all_of(Texts.begin(), Texts.end(), [&](const std::string& T) { return T == Texts[0]; })) {
      Action = Texts[0];
    } else {
      for (size_t I = 0; I < Texts.size(); ++I) {
        if (Texts[I].empty()) continue;
        Action += (Action.empty() ? "" : "; ") + Texts[I] + " (" + Methods[I].Name + ")";
      }
    }
    Rows.push_back({Key, Action, "Scoring"});
  }
  return Rows;
}

// Every cell is escaped, as captions and annotation texts may hold characters that HTML reads as
// markup. No rows give an empty string, which simply removes the marker from the page.
std::string KeyTableHtml(const std::vector<TKeyTableRow>& Rows) {
  std::string Html;
  for (const TKeyTableRow& Row : Rows)
    Html += "<tr><td><kbd>" + Escaped(Row.Keys) + "</kbd></td><td>" + Escaped(Row.Action) + "</td><td>" +
            Escaped(Row.Where) + "</td></tr>\n";
  return Html;
}

std::string FillKeyTablePage(const std::string& Page, const std::vector<TKeyTableRow>& Rows,
                             const std::vector<TKeyTableRow>& ScoringRows) {
  std::string Result = Page;
  for (const auto& [Mark, Table] : {std::pair{Marker, &Rows}, std::pair{ScoringMarker, &ScoringRows}}) {
    // The search starts from the top again for the second marker, yet cannot hit the table just
    // inserted, because Escaped leaves no angle bracket in a cell. Only the first occurrence of
    // each marker is replaced.
    const size_t At = Result.find(Mark);
    // A page without its marker would come out lacking a table, so it is refused; Page itself
    // stays unchanged, as the work is done on a copy.
    if (At == std::string::npos) throw EQuorvel(std::string("The keyboard page has no marker ") + Mark);
    Result.replace(At, std::char_traits<char>::length(Mark), KeyTableHtml(*Table));
  }
  return Result;
}

}  // namespace quorvel

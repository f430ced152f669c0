// The keyboard page's table, from the main menu's command table and the screen's key table.
#include "viewer/shell/help/KeyTable.h"

#include <cstdint>
#include <map>

#include "foundation/Exceptions.h"
#include "viewer/display/container/ContainerKeys.h"
#include "viewer/display/container/PopupMenuItems.h"
#include "viewer/shell/main/MainCommands.h"

namespace quorvel {

namespace {

constexpr const char* Marker = "<!-- KEY TABLE -->";

std::string WithoutAccelerator(const char* Caption) {
  std::string Text;
  for (const char* C = Caption; *C != 0; ++C)
    if (*C != '&') Text += *C;
  return Text;
}

// "File > Open > Recording(s)..." for a command of the table.
std::string MenuPath(const TMainCommand& Command) {
  std::string Path = WithoutAccelerator(Command.Caption);
  for (const TMainCommand* Parent = FindMainCommand(Command.Parent); Parent != nullptr;
       Parent = FindMainCommand(Parent->Parent))
    Path.insert(0, WithoutAccelerator(Parent->Caption) + " > ");
  return Path;
}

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

// The keys the screen's table is asked about, in the order the page lists them.
std::vector<uint16_t> ScreenKeys() {
  std::vector<uint16_t> Keys{VK_ESCAPE, VK_LEFT, VK_RIGHT, VK_HOME, VK_END, VK_PRIOR, VK_NEXT, VK_UP, VK_DOWN};
  for (uint16_t F = 0; F < 24; ++F) Keys.push_back(static_cast<uint16_t>(VK_F1 + F));
  for (uint16_t C = 'A'; C <= 'Z'; ++C) Keys.push_back(C);
  for (uint16_t C = '0'; C <= '9'; ++C) Keys.push_back(C);
  return Keys;
}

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
  const struct {
    TShiftState Shift;
    TShortCut Modifier;
  } Modifiers[] = {{0, 0},
                   {ssShift, scShift},
                   {ssCtrl, scCtrl},
                   {static_cast<TShiftState>(ssCtrl | ssShift), static_cast<TShortCut>(scCtrl | scShift)},
                   {ssAlt, scAlt}};
  for (const uint16_t Key : ScreenKeys()) {
    for (const auto& M : Modifiers) {
      const std::string Action = ScreenAction(ContainerKeyDown(Key, M.Shift, State));
      if (!Action.empty()) Rows.push_back({ShortCutToText(static_cast<TShortCut>(Key | M.Modifier)), Action, "Screen"});
    }
  }
  const std::string Hook = ScreenAction(ContainerKeyDown(VK_SHIFT, ssShift, State));
  if (!Hook.empty()) Rows.push_back({"Shift, Ctrl", Hook, "Screen"});
  return Rows;
}

std::string KeyTableHtml(const std::vector<TKeyTableRow>& Rows) {
  std::string Html;
  for (const TKeyTableRow& Row : Rows)
    Html += "<tr><td><kbd>" + Escaped(Row.Keys) + "</kbd></td><td>" + Escaped(Row.Action) + "</td><td>" +
            Escaped(Row.Where) + "</td></tr>\n";
  return Html;
}

std::string FillKeyTablePage(const std::string& Page, const std::vector<TKeyTableRow>& Rows) {
  const size_t At = Page.find(Marker);
  if (At == std::string::npos) throw EQuorvel(std::string("The keyboard page has no marker ") + Marker);
  std::string Result = Page;
  Result.replace(At, std::char_traits<char>::length(Marker), KeyTableHtml(Rows));
  return Result;
}

}  // namespace quorvel

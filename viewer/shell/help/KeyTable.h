// The keyboard page of the user guide: every shortcut of the main menu (from the command
// table) and every key of the screen (from the screen's key table), made when the program is
// built, so that the page lists the keys the program takes.
#pragma once

#include <string>
#include <vector>

namespace quorvel {

// One line of the table: the keys as the user presses them ("Ctrl+O", "Shift+Right"), what
// they do, and where ("Menu" or "Screen").
struct TKeyTableRow {
  std::string Keys;
  std::string Action;
  std::string Where;
};

// The menu's shortcuts in menu order (their action is the menu path, "File > Close all"), then
// the screen's keys for the active window of several windows and rows.
std::vector<TKeyTableRow> KeyTableRows();
// The rows as the body rows of an HTML table (texts escaped).
std::string KeyTableHtml(const std::vector<TKeyTableRow>& Rows);
// Page with its marker "<!-- KEY TABLE -->" replaced by the rows; EQuorvel when the page has
// no marker.
std::string FillKeyTablePage(const std::string& Page, const std::vector<TKeyTableRow>& Rows);

}  // namespace quorvel

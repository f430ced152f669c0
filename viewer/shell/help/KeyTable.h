// The keyboard page of the user guide: every shortcut of the main menu (from the command
// table), every key of the screen (from the screen's key table) and every key of sleep scoring
// (the scoring screen's keys, the shortcuts of the built-in annotation lists of both scoring
// methods and the palette's actions), made when the program is built, so that the page lists
// the keys the program takes.
#pragma once

#include <string>
#include <vector>

namespace quorvel {

// One line of the table: the keys as the user presses them ("Ctrl+O", "Shift+Right"), what
// they do, and where ("Menu", "Screen" or "Scoring").
struct TKeyTableRow {
  std::string Keys;
  std::string Action;
  std::string Where;
};

// The menu's shortcuts in menu order (their action is the menu path, "File > Close all"), then
// the screen's keys for the active window of several windows and rows.
std::vector<TKeyTableRow> KeyTableRows();
// The keys of sleep scoring: the scoring screen's own, then every key of the palette as it
// finds them with the built-in list of each scoring method loaded (the item the palette
// applies; "Sleep stage 1 (R&K); Sleep stage N1 (AASM)" where the methods differ).
std::vector<TKeyTableRow> ScoringKeyTableRows();
// The rows as the body rows of an HTML table (texts escaped).
std::string KeyTableHtml(const std::vector<TKeyTableRow>& Rows);
// Page with its marker "<!-- KEY TABLE -->" replaced by Rows and its marker
// "<!-- SCORING KEY TABLE -->" by ScoringRows; EQuorvel when the page lacks either.
std::string FillKeyTablePage(const std::string& Page, const std::vector<TKeyTableRow>& Rows,
                             const std::vector<TKeyTableRow>& ScoringRows);

}  // namespace quorvel

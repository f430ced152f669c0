// The default display calibrations: for a signal whose label starts with a known text (a
// signal type such as "EEG") and whose unit fits, the range a new signal row is drawn with.
// The list is kept in the settings as one line of text (Calibration/DefaultCalibrationValues):
// items joined by ";", each `"Label",Minimum,Maximum,"Unit"`, numbers in English notation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {

class TQVDefaultCalibrationValues {
 public:
  TQVDefaultCalibrationValues(std::string Label, std::string Unit, double Minimum, double Maximum)
      : Label(std::move(Label)), Unit(std::move(Unit)), Maximum(Maximum), Minimum(Minimum) {}

  // The start of a signal label; the physical dimension (empty: any).
  std::string Label;
  std::string Unit;
  double Maximum;
  double Minimum;
};

// Owns its items.
class TQVDefaultCalibrationValuesList {
 public:
  // Reads the text form, replacing every item. An item whose minimum equals its maximum is
  // dropped; a number that does not read counts as 0. An item with fewer than four fields
  // raises EConvertError naming it; the items before it stay in the list.
  void SetAsText(const std::string& Text);
  std::string GetAsText() const;

  // Takes the item; returns its index.
  int32_t Add(std::unique_ptr<TQVDefaultCalibrationValues> Item);
  void Clear() { FItems.clear(); }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // Raises EProgram for an index out of range.
  TQVDefaultCalibrationValues& GetItem(int32_t Index) const;

  // The first item whose Label equals Label exactly; -1 when none.
  int32_t IndexOfLabel(const std::string& Label) const;
  // The first item whose Label, ignoring case, starts SignalLabel and whose Unit has the
  // base dimension of Dimension; -1 when none.
  int32_t FindDefault(const std::string& SignalLabel, const std::string& Dimension) const;

 private:
  std::vector<std::unique_ptr<TQVDefaultCalibrationValues>> FItems;
};

// Text between double quotes, with every double quote inside doubled; and back: a text
// between double quotes loses them and its doubled quotes become single ones (a text that
// is not quoted comes back trimmed and unchanged).
std::string QuoteDefaultsText(const std::string& Text);
std::string UnquoteDefaultsText(const std::string& Text);
// A number of a defaults text, always in the English format; 0 when it is none.
double DefaultsTextNumber(const std::string& Text);

}  // namespace quorvel

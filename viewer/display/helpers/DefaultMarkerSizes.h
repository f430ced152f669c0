// The default mouse-marker sizes: for a signal whose label matches a pattern and whose unit
// fits, the height (absolute, or a percentage of the row) and width of the marker the mouse
// draws. The list is kept in the settings as one line of text (Calibration/DefaultMarkerSizes):
// items joined by ";" outside double quotes, each `"Name","Pattern",Height[%],"Dimension",Width`,
// numbers in English notation, a double quote inside a quoted field doubled.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {

class TQVDefaultMarkerSize {
 public:
  TQVDefaultMarkerSize(std::string Name, bool IsPercentage, double Width, std::string Dimension, double Height,
                       std::string SignalRegex)
      : IsPercentage(IsPercentage),
        Width(Width),
        Name(std::move(Name)),
        Dimension(std::move(Dimension)),
        Height(Height),
        SignalRegex(std::move(SignalRegex)) {}

  // Height is a percentage of the row.
  bool IsPercentage;
  // Seconds.
  double Width;
  std::string Name;
  // The dimension of an absolute Height.
  std::string Dimension;
  double Height;
  // A PCRE pattern matched against signal labels.
  std::string SignalRegex;
};

// Owns its items.
class TQVDefaultMarkerSizeList {
 public:
  // Reads the text form, replacing every item. Nothing is dropped and nothing raises: a
  // number that does not read counts as 0 and a missing field is empty. An item enclosed
  // as a whole in one more pair of quotes (the form of the built-in default) is read as
  // the item inside.
  void SetAsText(const std::string& Text);
  std::string GetAsText() const;

  // Takes the item; returns its index.
  int32_t Add(std::unique_ptr<TQVDefaultMarkerSize> Item);
  void Clear() { FItems.clear(); }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // Raises EProgram for an index out of range.
  TQVDefaultMarkerSize& GetItem(int32_t Index) const;

  // The first item whose pattern matches SignalLabel and, for an absolute height, whose
  // Dimension has the base dimension of Dimension (a percentage height has no unit, so any
  // unit fits it); -1 when none. A pattern that does not compile, or whose match runs
  // out of its budget, matches nothing and is written to the application log.
  int32_t FindMarkerSize(const std::string& SignalLabel, const std::string& Dimension) const;

 private:
  std::vector<std::unique_ptr<TQVDefaultMarkerSize>> FItems;
};

}  // namespace quorvel

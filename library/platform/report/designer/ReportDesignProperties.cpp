// The inspector's property lists.
#include "platform/report/designer/ReportDesignProperties.h"

#include <cctype>
#include <cmath>

#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

namespace {

// Sizes and places beyond this many pixels (about 26 m) are refused.
constexpr double MaxDesignPixels = 100000;

// The pattern of the helpers below: an entry carries a name, the value's text as it was when the
// list was made, and a setter that returns whether the text was accepted. Setters hold references
// into the component, so a list may be used only while that component lives, and must be made anew
// to show changed values. This one accepts any text, empty or with outer spaces, as it is.
TDesignProperty Text(const std::string& Name, std::string& Field) {
  return {Name, Field, [&Field](const std::string& Value) {
            Field = Value;
            return true;
          }};
}

// Both limits are inclusive, and the default minimum allows negative places such as a Left of -5.
// A refused text leaves the field as it was, because it is read into a local first.
TDesignProperty Number(const std::string& Name, double& Field, double Min = -MaxDesignPixels) {
  return {Name, DesignNumberText(Field), [&Field, Min](const std::string& Value) {
            double Read = 0;
            // The finite test is needed for NaN, which would pass both range comparisons since
            // each is false for it.
            if (!TryStrToFloat(Trim(Value), Read, EnglishFormatSettings()) || !std::isfinite(Read) || Read < Min ||
                Read > MaxDesignPixels)
              return false;
            Field = Read;
            return true;
          }};
}

// Texts other than True and False, an empty one included, are refused and leave the field
// unchanged.
TDesignProperty Switch(const std::string& Name, bool& Field) {
  return {Name, Field ? "True" : "False", [&Field](const std::string& Value) {
            if (SameText(Trim(Value), "True")) {
              Field = true;
            } else if (SameText(Trim(Value), "False")) {
              Field = false;
            } else {
              return false;
            }
            return true;
          }};
}

// Parsed into a local first, so that a text which is no colour leaves the field untouched.
TDesignProperty Colour(const std::string& Name, TColor& Field) {
  return {Name, ColorToString(Field), [&Field](const std::string& Value) {
            TColor Read = 0;
            if (!TryStringToColor(Trim(Value), Read)) return false;
            Field = Read;
            return true;
          }};
}

// Captures the component rather than a field, since the name is changed through SetName. A blank
// name is refused, and outer spaces are dropped before the name is stored.
TDesignProperty ComponentName(TReportComponent& Component) {
  return {"Name", Component.Name(), [&Component](const std::string& Value) {
            if (Trim(Value).empty()) return false;
            Component.SetName(Trim(Value));
            return true;
          }};
}

// Appends to the entries ObjectPropertiesOf has already made; the order of the calls is the order
// of the list.
void AddMemoProperties(TReportMemo& Memo, std::vector<TDesignProperty>& List) {
  List.push_back(Text("Text", Memo.Text));
  List.push_back(Text("FontName", Memo.Font.Name));
  // The size is shown and typed in points while the font stores a height, so it is converted both
  // ways and cannot use Number, which writes the field directly.
  List.push_back(
      {"FontSize", DesignNumberText(ReportFontPointsOfHeight(Memo.Font.Height)), [&Memo](const std::string& Value) {
         double Points = 0;
         // The negated comparison refuses NaN along with sizes below 1; the largest size itself is
         // still accepted.
         if (!TryStrToFloat(Trim(Value), Points, EnglishFormatSettings()) || !(Points >= 1) ||
             Points > MaxReportFontPoints)
           return false;
         Memo.Font.Height = ReportFontHeightOfPoints(Points);
         return true;
       }});
  List.push_back(Switch("Bold", Memo.Font.Bold));
  List.push_back(Switch("Italic", Memo.Font.Italic));
  List.push_back(Switch("Underline", Memo.Font.Underline));
  List.push_back(Colour("FontColor", Memo.Font.Color));
  List.push_back(Switch("WordWrap", Memo.WordWrap));
  List.push_back(Switch("AutoSize", Memo.AutoSize));
  List.push_back(Switch("Stretch", Memo.Stretch));
  List.push_back(Switch("Underlines", Memo.Underlines));
  List.push_back({"Frame", Memo.Frame, [&Memo](const std::string& Value) {
                    std::string Sides = Trim(Value);
                    // The cast to unsigned char is needed because tolower is undefined for
                    // negative values, which the bytes of non-ASCII characters can be.
                    for (char& C : Sides) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
                    // Sides may come in any order, and an empty text removes the frame: "LT" is
                    // stored as "lt", while "l,t" is refused for its comma. Only these four
                    // letters have a side in the layout's Draw.
                    if (Sides.find_first_not_of("ltrb") != std::string::npos) return false;
                    Memo.Frame = Sides;
                    return true;
                  }});
  List.push_back(Number("FrameWidth", Memo.FrameWidth, 0));
  List.push_back(Colour("FrameColor", Memo.FrameColor));
  // The position in this array is cast to and from TReportHAlign, so the order must match the
  // enum's values. Being static, it can be used by the setter after this function has returned,
  // without a capture.
  static const char* const Aligns[] = {"Left", "Center", "Right"};
  List.push_back({"HAlign", Aligns[static_cast<int>(Memo.HAlign)], [&Memo](const std::string& Value) {
                    for (int I = 0; I < 3; ++I) {
                      if (SameText(Trim(Value), Aligns[I])) {
                        Memo.HAlign = static_cast<TReportHAlign>(I);
                        return true;
                      }
                    }
                    return false;
                  }});
}

}  // namespace

// Uses the same format settings as the setters that read numbers, so that a text shown in the list
// can be read back.
std::string DesignNumberText(double Value) { return FloatToStr(Value, EnglishFormatSettings()); }

// Has no default case, so a compiler that checks enum switches can point out a kind added later;
// the empty text is for values outside the enum.
const char* ReportObjectKindName(TReportObjectKind Kind) {
  switch (Kind) {
    case TReportObjectKind::okMemo: return "Memo";
    case TReportObjectKind::okPicture: return "Picture";
    case TReportObjectKind::okLine: return "Line";
    case TReportObjectKind::okChart: return "Chart";
  }
  return "";
}

// The page's sides must be at least 1 pixel, while margins may be 0. Margins are not checked
// against the width here; the layout copes by keeping its strips at least 1 pixel wide.
std::vector<TDesignProperty> PagePropertiesOf(TReportPage& Page) {
  return {ComponentName(Page),
          Number("Width", Page.Width, 1),
          Number("Height", Page.Height, 1),
          Number("LeftMargin", Page.LeftMargin, 0),
          Number("TopMargin", Page.TopMargin, 0),
          Number("RightMargin", Page.RightMargin, 0),
          Number("BottomMargin", Page.BottomMargin, 0)};
}

// Kind has a null setter, which marks it as shown but not editable, so callers must test the
// setter before calling it. Height is only stored here; the band's place on the design page
// follows at the layout's next Build.
std::vector<TDesignProperty> BandPropertiesOf(TReportBand& Band) {
  std::vector<TDesignProperty> List{ComponentName(Band),
                                    {"Kind", ReportBandKindName(Band.Kind), nullptr},
                                    Number("Height", Band.Height, 0),
                                    Text("Visible", Band.Visible)};
  if (Band.Kind == TReportBandKind::bkMasterData) {
    List.push_back(Text("DataSet", Band.DataSet));
    List.push_back({"RowCount", IntToStr(Band.RowCount), [&Band](const std::string& Value) {
                      int32_t Read = 0;
                      // Zero is accepted and negative counts are refused; a refused text leaves
                      // RowCount as it was.
                      if (!TryStrToInt(Trim(Value), Read) || Read < 0) return false;
                      Band.RowCount = Read;
                      return true;
                    }});
  }
  if (Band.Kind == TReportBandKind::bkGroupHeader) List.push_back(Text("Condition", Band.Condition));
  return List;
}

// Entries common to all objects come first, then those of the kind. Left and Top may be negative,
// but Width and Height may not; 0 is allowed, as an upright line needs no width.
std::vector<TDesignProperty> ObjectPropertiesOf(TReportObject& Object) {
  std::vector<TDesignProperty> List{ComponentName(Object),
                                    {"Kind", ReportObjectKindName(Object.Kind()), nullptr},
                                    Number("Left", Object.Left),
                                    Number("Top", Object.Top),
                                    Number("Width", Object.Width, 0),
                                    Number("Height", Object.Height, 0),
                                    Text("Visible", Object.Visible)};
  // Kind() decides which cast is made, so it must agree with the object's real class.
  switch (Object.Kind()) {
    case TReportObjectKind::okMemo: AddMemoProperties(static_cast<TReportMemo&>(Object), List); break;
    case TReportObjectKind::okPicture: {
      auto& Picture = static_cast<TReportPicture&>(Object);
      List.push_back(Text("TagStr", Picture.TagStr));
      List.push_back(Text("Resource", Picture.Resource));
      List.push_back(Switch("AutoSize", Picture.AutoSize));
      List.push_back(Switch("Stretch", Picture.Stretch));
      break;
    }
    case TReportObjectKind::okLine: {
      auto& Line = static_cast<TReportLine&>(Object);
      List.push_back(Switch("DoubleLine", Line.DoubleLine));
      // While this is True, the layout takes the line's width from the band's body, so editing
      // Width does not change what is drawn.
      List.push_back(Switch("BandWidth", Line.BandWidth));
      List.push_back(Number("LineWidth", Line.LineWidth, 0));
      List.push_back(Colour("Color", Line.Color));
      break;
    }
    case TReportObjectKind::okChart: {
      auto& Chart = static_cast<TReportChart&>(Object);
      // A kind other than ckBars is shown as StepLine, so a further chart kind would need its own
      // text here and in the setter.
      List.push_back({"ChartKind", Chart.ChartKind == TReportChartKind::ckBars ? "Bars" : "StepLine",
                      [&Chart](const std::string& Value) {
                        if (SameText(Trim(Value), "Bars")) {
                          Chart.ChartKind = TReportChartKind::ckBars;
                        } else if (SameText(Trim(Value), "StepLine")) {
                          Chart.ChartKind = TReportChartKind::ckStepLine;
                        } else {
                          return false;
                        }
                        return true;
                      }});
      List.push_back(Text("DataSet", Chart.DataSet));
      List.push_back(Text("XField", Chart.XField));
      List.push_back(Text("YField", Chart.YField));
      List.push_back(Colour("Color", Chart.Color));
      List.push_back(Switch("Axes", Chart.Axes));
      break;
    }
  }
  return List;
}

}  // namespace quorvel

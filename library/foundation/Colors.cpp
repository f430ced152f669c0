// The colour-name table and the fixed system colours.
#include "foundation/Colors.h"

#include <array>
#include <cstdio>
#include <limits>

#include "foundation/Exceptions.h"
#include "foundation/NumberFormat.h"

namespace quorvel {

namespace {

// Turns 32-bit colour values into names or texts and back, and resolves system colours to fixed
// RGB values. Both name directions scan the one constant name table from the top and stop at the
// first match. The text functions build on that scan: a name is tried first and a number is the
// fallback. Resolving a system colour reads a second constant table by index. Nothing here changes
// shared state, so the functions may be called in any order.
struct TColorName {
  TColor Color;
  const char* Name;
};

// Every named colour; a value with two names (clLtGray, clDkGray) is named once.
constexpr std::array<TColorName, 52> ColorNames{{
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
}};

// The system colours by index (index 25 is unused).
constexpr std::array<TColor, 31> SystemColors{{
    RGB(200, 200, 200),  // scroll bar
    RGB(0, 0, 0),        // desktop background
    RGB(153, 180, 209),  // active caption
    RGB(191, 205, 219),  // inactive caption
    RGB(240, 240, 240),  // menu
    RGB(255, 255, 255),  // window
    RGB(100, 100, 100),  // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(0, 0, 0),        // caption text
    RGB(180, 180, 180),  // active border
    RGB(244, 247, 252),  // inactive border
    RGB(171, 171, 171),  // application work space
    RGB(0, 120, 215),    // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(240, 240, 240),  // button face
    RGB(160, 160, 160),  // button shadow
    RGB(109, 109, 109),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(0, 0, 0),        // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(105, 105, 105),  // 3D dark shadow
    RGB(227, 227, 227),  // 3D light
    RGB(0, 0, 0),        // info text
    RGB(255, 255, 225),  // info background
    RGB(0, 0, 0),        // unused
    RGB(0, 102, 204),    // hot light
    RGB(185, 209, 234),  // gradient of the active caption
    RGB(215, 228, 242),  // gradient of the inactive caption
    RGB(0, 120, 215),    // menu highlight
    RGB(240, 240, 240),  // menu bar
}};

// Folds ASCII letters only, without the locale; other bytes, such as those of UTF-8 sequences,
// come back unchanged.
char LowerAscii(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

// Comparing the sizes first keeps the index valid for both views and refuses prefixes, so "clRed"
// does not match "clRed2".
bool SameAsciiText(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I) {
    if (LowerAscii(A[I]) != LowerAscii(B[I])) return false;
  }
  return true;
}

}  // namespace

TColor ColorToRGB(TColor Color) {
  if (IsSystemColor(Color)) {
    // The low byte is the index: clBtnFace is 0xFF00000F, so index 15 gives RGB(240, 240, 240).
    const TColor Index = Color & 0xFF;
    // The index can reach 255 but the table ends at 30; the test keeps the read inside it.
    return Index < SystemColors.size() ? SystemColors[Index] : clBlack;
  }
  // The markers must leave before the mask below, which would turn clNone (0x1FFFFFFF) into white
  // and clDefault (0x20000000) into black.
  if (Color == clNone || Color == clDefault) return Color;
  return Color & 0x00FFFFFF;
}

std::vector<std::string> ColorIdents() {
  std::vector<std::string> Names;
  Names.reserve(ColorNames.size());
  for (const TColorName& Entry : ColorNames) Names.emplace_back(Entry.Name);
  return Names;
}

// Compares all 32 bits, so a system colour is not matched by its resolved RGB value. clLtGray
// gives "clSilver", and Name keeps its old content when nothing matches.
bool ColorToIdent(TColor Color, std::string& Name) {
  for (const TColorName& Entry : ColorNames) {
    if (Entry.Color == Color) {
      Name = Entry.Name;
      return true;
    }
  }
  return false;
}

bool IdentToColor(std::string_view Name, TColor& Color) {
  for (const TColorName& Entry : ColorNames) {
    if (SameAsciiText(Name, Entry.Name)) {
      Color = Entry.Color;
      return true;
    }
  }
  return false;
}

std::string ColorToString(TColor Color) {
  std::string Name;
  if (ColorToIdent(Color, Name)) return Name;
  // Ten characters are needed: "$", eight digits and the terminating zero.
  char Buffer[16];
  std::snprintf(Buffer, sizeof Buffer, "$%08X", static_cast<unsigned>(Color));
  return Buffer;
}

// Color is written only on success, so a caller may preset a default.
bool TryStringToColor(std::string_view Text, TColor& Color) {
  if (IdentToColor(Text, Color)) return true;
  int64_t Value = 0;
  if (!TryStrToInt64(Text, Value)) return false;
  // Accepts the signed and the unsigned 32-bit range together, -2147483648 to 4294967295, so that
  // the conversion below loses no digits.
  if (Value < std::numeric_limits<int32_t>::min() || Value > std::numeric_limits<uint32_t>::max()) return false;
  // Keeps the two's complement pattern: -16777201 becomes 0xFF00000F, which is clBtnFace.
  Color = static_cast<TColor>(static_cast<uint64_t>(Value) & 0xFFFFFFFFu);
  return true;
}

TColor StringToColor(std::string_view Text) {
  TColor Color = clBlack;
  if (!TryStringToColor(Text, Color)) throw EConvertError("'" + std::string(Text) + "' is not a valid integer value");
  return Color;
}

}  // namespace quorvel

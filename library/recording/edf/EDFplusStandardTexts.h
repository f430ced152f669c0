// The standard texts of EDF+ and the rules built on them: signal types and their
// dimensions, EEG electrode and ECG lead names, the label check and the label algebra
// of derived signals (+(EEG Fpz)-(EEG Cz) becomes EEG Fpz-Cz), and the hidden "@@" tag
// that annotation texts may carry.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace quorvel {

constexpr int32_t SignalTypeCount = 24;
// The result of SignalTypeOfLabel for a label without a type.
constexpr int32_t SignalTypeUnknown = 23;
constexpr int32_t SignalTypeEEG = 9;
constexpr int32_t SignalTypeECG = 10;

// The type texts, index 0 ("Dist") to 23 ("Unknown").
extern const std::array<const char*, SignalTypeCount> SignalTypeTexts;
// Up to three allowed dimensions per type; empty where the table has fewer (none:
// any dimension).
extern const std::array<std::array<const char*, 3>, SignalTypeCount> SignalTypeDimensions;
// The 99 EEG electrode names (compared case-sensitively) and the 22 ECG leads
// (compared ignoring case).
extern const std::array<const char*, 99> EEGElectrodeNames;
extern const std::array<const char*, 22> ECGLeadNames;

// Registers the distinct standard dimensions with the dimension functions of the
// foundation (done once when the program starts; safe to call again).
void RegisterEDFplusStandardDimensions();

// The first type (0..22) whose text begins the label, ignoring case; 23 when none.
int32_t SignalTypeOfLabel(const std::string& Label);
// Removes the type from the front of Label (with the blanks after it), and the type
// text again wherever it follows a "+" or "-" (EEG Fpz-EEG Cz becomes Fpz-Cz); returns
// the type (23: Label unchanged).
int32_t StripSignalType(std::string& Label);
bool IsSignChar(char C);

// Strict: one of the 99 names; otherwise a letter followed by letters and digits.
bool IsEEGElectrode(const std::string& Text, bool Strict);
// Every token between "+", "-", "(" and ")" is an electrode.
bool AreEEGElectrodes(const std::string& Text, bool Strict);
// An empty text or one of the 22 leads, ignoring case.
bool IsECGLead(const std::string& Text);

// Whether a label follows EDF+ (type, then electrodes or lead for EEG and ECG) and,
// when a dimension is given, whether the dimension suits the type.
bool IsEDFplusSignalLabel(const std::string& Label, const std::optional<std::string>& Dimension = std::nullopt);
bool IsDimensionOfSignalType(int32_t SignalType, const std::string& Dimension);

// A sum of labels with signs, parentheses and integer factors in its simplest form:
// A-(B-C) gives A-B+C, +(A)+(A) gives 2*A, +(A)-(A) gives an empty text.
std::string SimplifyCombination(const std::string& Expression);
// +(EEG Fpz)-(EEG Cz) gives EEG Fpz-Cz: parts of one type as one label of that type.
std::string CombinationToLabel(const std::string& Expression);
// The EDF+ form of a derivation label.
std::string NormalizedDerivationLabel(const std::string& Label);

// The hidden tag of an annotation text: visible part, "@@", tag.
bool HasAnnotationTag(const std::string& Text);
std::string StripAnnotationTag(const std::string& Text);
std::u16string StripAnnotationTagW(const std::u16string& Text);
std::string AnnotationTagOf(const std::string& Text);
std::string AddAnnotationTag(const std::string& Text, const std::string& Tag);
// "((?i)@@" + Tag with every regular-expression metacharacter escaped + "$)": matches
// texts that end in the tag, ignoring case.
std::string AnnotationTagPattern(const std::string& Tag);
// Whether Pattern has the form AnnotationTagPattern makes (for Tag, when given).
bool IsAnnotationTagPattern(const std::string& Pattern, const std::optional<std::string>& Tag = std::nullopt);
// The (escaped) tag of a tag pattern; empty for any other pattern.
std::string TagOfAnnotationTagPattern(const std::string& Pattern);

}  // namespace quorvel

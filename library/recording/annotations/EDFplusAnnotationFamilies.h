// The standard annotation texts of scoring (sleep stages, respiratory events, limb
// movements, lights, naps, body positions, CPAP pressures, ...), their numeric codes
// and the families that group them, each with the regular expression that matches its
// texts.
#pragma once

#include "foundation/DynamicArray.h"
#include "foundation/Exceptions.h"

#include <cstdint>
#include <string>

namespace quorvel {

// A code outside the table of standard texts.
QUORVEL_DECLARE_EXCEPTION(EEDFplusAnnotations, Exception);

// A family of standard annotation texts. Families have no state: each is used
// through its one instance, Class(), the way a class reference would be.
class TCustomEDFplusAnnotations {
 public:
  virtual ~TCustomEDFplusAnnotations() = default;
  TCustomEDFplusAnnotations(const TCustomEDFplusAnnotations&) = delete;
  TCustomEDFplusAnnotations& operator=(const TCustomEDFplusAnnotations&) = delete;

  // The texts of the family's codes, in the same order.
  void Texts(TDynStringArray& Result) const;
  // The family's codes in their order.
  virtual void Codes(TDynIntegerArray& Result) const = 0;
  // The regular expression that matches the family's texts.
  virtual std::string RegExpr() const = 0;
  // RegExpr in any letter case, in a group of its own (CaselessExpression): how the readers of scored events take
  // the family's texts, since other programs write "Obstructive Apnea", "HYPOPNEA" or "limb movement" (CodeOfText
  // ignores case too). RegExpr stays the exact expression the families are defined by.
  std::string AnyCaseRegExpr() const;
  // Both codes lie in one of the groups 0-1, 2-3, 4-5, 6-9, 1000-1010, 2000-2005,
  // 3000-3001, 4000.
  static bool SameGroup(int32_t Code1, int32_t Code2);
  bool SameGroupText(const std::string& Text1, const std::string& Text2) const;
  // The code of a text of the family (ignoring case), -1 when it is not one.
  int32_t CodeOfText(const std::string& Text) const;
  // The standard text of a code; EEDFplusAnnotations "Invalid annotation value" for a
  // code outside the table.
  static std::string TextOfCode(int32_t Code);

 protected:
  TCustomEDFplusAnnotations() = default;
};

#define QUORVEL_ANNOTATION_FAMILY(Name)                  \
  class Name final : public TCustomEDFplusAnnotations {  \
   public:                                               \
    static const Name& Class();                          \
    void Codes(TDynIntegerArray& Result) const override; \
    std::string RegExpr() const override;                \
                                                         \
   private:                                              \
    Name() = default;                                    \
  }

// Sleep stages W, 1, 2, 3, 4, R, movement time, ? (Rechtschaffen & Kales).
QUORVEL_ANNOTATION_FAMILY(TEDFplusRKSleepAnnotations);
// Sleep stages W, N1, N2, N3, R, ? (AASM 2007).
QUORVEL_ANNOTATION_FAMILY(TEDFplusAASMSleepAnnotations);
// Every sleep-stage text of both.
QUORVEL_ANNOTATION_FAMILY(TEDFplusAllSleepAnnotations);
QUORVEL_ANNOTATION_FAMILY(TEDFplusApneaAnnotations);
QUORVEL_ANNOTATION_FAMILY(TEDFplusLMAnnotations);
QUORVEL_ANNOTATION_FAMILY(TEDFplusBodyPosAnnotations);
// Lights, recording start and end, naps, patient reports of sleep and dream,
// respiratory events, limb movements, sleep stages, arousals and the analysis texts.
QUORVEL_ANNOTATION_FAMILY(TEDFplusExtendedAnnotations);
QUORVEL_ANNOTATION_FAMILY(TEDFplusNapAnnotations);
QUORVEL_ANNOTATION_FAMILY(TEDFplusPatientReportsAnnotations);
QUORVEL_ANNOTATION_FAMILY(TEDFplusLightsOnOffAnnotations);
QUORVEL_ANNOTATION_FAMILY(TEDFplusCPAPpressureAnnotations);
QUORVEL_ANNOTATION_FAMILY(TEDFplusSplitReportAnnotations);
QUORVEL_ANNOTATION_FAMILY(TEDFplusDesaturationAnnotations);

#undef QUORVEL_ANNOTATION_FAMILY

// The sleep-stage family of a scoring mode (SleepScoringModeOfFile: R&K for any mode
// but AASM 2007).
const TCustomEDFplusAnnotations& SleepAnnotationsOfScoringMode(int32_t Mode);

// The code of a standard text in the extended family (-1 when it is not one), the
// text of a code, and whether two standard texts belong to one group.
int32_t CodeOfText(const std::string& Text);
std::string TextOfCode(int32_t Code);
bool SameGroupText(const std::string& Text1, const std::string& Text2);

}  // namespace quorvel

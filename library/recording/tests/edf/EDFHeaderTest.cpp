// Tests of the header records: the field rules of the main and signal headers read from
// raw texts, strict and lenient modes, separators, gain, log-float and annotation signals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFFileInfo.h"
#include "recording/edf/EDFSignalInfo.h"

namespace quorvel {
namespace {

// Feeds hand-written raw texts into the main and signal header classes and checks which fields
// they accept, which values come out and what would be written back. MainRaw() and SignalRaw()
// supply a valid baseline; a test overwrites the fields it is about and passes the record to
// ReadFromRaw(), which fills the values and their validity. Strictness and the decimal separator
// belong to the header object, not to the raw record, so the same text can pass in one row and
// fail in another. The default of 768 header bytes matches two signals: (2 + 1) x 256.
TEDFFileInfoRaw MainRaw(const std::string& Date = "06.05.21", const std::string& Time = "22.30.15",
                        const std::string& HeaderBytes = "768", const std::string& Signals = "2") {
  TEDFFileInfoRaw Raw;
  Raw.SetVersion("0       ");
  Raw.SetPatient("X M 02-MAR-1960 Doe");
  Raw.SetRecording("Startdate 06-MAY-2021 X X X");
  Raw.SetStartDate(Date);
  Raw.SetStartTime(Time);
  Raw.SetHeaderBytes(HeaderBytes);
  Raw.SetReserved("");
  Raw.SetNumberOfRecords("3");
  Raw.SetRecordDuration("1");
  Raw.SetNumberOfSignals(Signals);
  return Raw;
}

TEDFSignalInfoRaw SignalRaw() {
  TEDFSignalInfoRaw Raw;
  Raw.SetLabel("EEG C3");
  Raw.SetPhysicalDimension("uV");
  Raw.SetPhysicalMinimum("-200");
  Raw.SetPhysicalMaximum("200");
  Raw.SetDigitalMinimum("-2048");
  Raw.SetDigitalMaximum("2047");
  Raw.SetSamplesPerRecord("256");
  return Raw;
}

TDateTime Date(uint16_t Y, uint16_t M, uint16_t D) { return EncodeDate(Y, M, D); }

TEST(EDFMainHeader, NewRecordsHaveTheDesignedFieldsValid) {
  TEDFFileInfo Plain(nullptr);
  TEDFPlusFileInfo Plus(nullptr);
  for (int32_t I = 0; I < EDFMainFieldCount; ++I) {
    SCOPED_TRACE(I);
    // Empty text passes in these fields, while dates and counts have to be supplied first.
    // Reserved is valid in a new EDF+ record too, although reading an empty reserved text into one
    // makes it invalid.
    const bool Text = I == efiPatient || I == efiRecording || I == efiReserved;
    EXPECT_EQ(Plain.FieldValid(I), Text);
    EXPECT_EQ(Plus.FieldValid(I), Text || I == efiRecordDuration);
  }
}

TEST(EDFMainHeader, ReadsAWellFormedHeader) {
  TEDFFileInfo Info(nullptr);
  Info.ReadFromRaw(MainRaw());
  EXPECT_TRUE(Info.AllFieldsValid());
  // Loading is not an edit; the flag is for changes made through setters afterwards.
  EXPECT_FALSE(Info.Modified());
  EXPECT_EQ(Info.Version(), "0");
  EXPECT_EQ(Info.GetPatient(), "X M 02-MAR-1960 Doe");
  EXPECT_EQ(Info.GetPatientName(), "Doe");
  EXPECT_EQ(Info.StartDate(), Date(2021, 5, 6));
  // Times of day are fractions of a day, so the factor 86400 turns them into seconds: 22.30.15 is
  // 81015 s.
  EXPECT_NEAR(Info.StartTimeOfDay() * 86400, 22 * 3600 + 30 * 60 + 15, 1e-6);
  EXPECT_DOUBLE_EQ(Info.StartDateTime(), Info.StartDate() + Info.StartTimeOfDay());
  EXPECT_EQ(Info.HeaderBytes(), 768);
  EXPECT_EQ(Info.NumberOfRecords(), 3);
  EXPECT_EQ(Info.RecordDuration(), 1);
  EXPECT_EQ(Info.NumberOfSignals(), 2);
}

TEST(EDFMainHeader, EmptyFieldsMakeEveryNumberInvalid) {
  TEDFFileInfo Info(nullptr);
  Info.ReadFromRaw(TEDFFileInfoRaw());
  // The text fields are left out of this list because empty text is valid in them.
  for (int32_t I : {efiVersion, efiStartDate, efiStartTime, efiHeaderBytes, efiNumberOfRecords, efiRecordDuration,
                    efiNumberOfSignals}) {
    SCOPED_TRACE(I);
    EXPECT_FALSE(Info.FieldValid(I));
  }
}

TEST(EDFMainHeader, NumberFieldsWithLeadingBlanksAreValidOnlyWhenLenient) {
  struct Case {
    std::string Signals, HeaderBytes;
    bool Strict, SignalsValid, HeaderBytesValid;
  };
  // The header size is checked against the signal count: 2 signals need 768 bytes, so 1024 is
  // refused. A strict reader rejects "  2" as a count but still accepts 768, whereas the count "x"
  // gives no number to compare with and takes the header size down too.
  const std::vector<Case> Cases = {
      {"  2", "768", false, true, true}, {"  2", "768", true, false, true}, {"2", "1024", true, true, false},
      {"2", "768", true, true, true},    {"x", "768", true, false, false},  {"2", "garbage", false, true, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Signals + "/" + C.HeaderBytes + (C.Strict ? " strict" : " lenient"));
    TEDFFileInfo Info(nullptr);
    Info.SetStrict(C.Strict);
    Info.ReadFromRaw(MainRaw("06.05.21", "22.30.15", C.HeaderBytes, C.Signals));
    EXPECT_EQ(Info.FieldValid(efiNumberOfSignals), C.SignalsValid);
    EXPECT_EQ(Info.FieldValid(efiHeaderBytes), C.HeaderBytesValid);
  }
}

TEST(EDFMainHeader, StartDateTextsFollowTheLenientAndStrictRules) {
  struct Case {
    std::string Text;
    bool Plus, Strict, Valid;
    TDateTime Expected;
  };
  // Two-digit years from 85 belong to the 1900s and lower ones to the 2000s: 85 gives 1985, 84
  // gives 2084. One-digit days and months pass in lenient plain EDF but fail in strict mode, and
  // in EDF+ even when it is lenient. 31.02.03 is well formed but names a day that does not exist.
  const std::vector<Case> Cases = {
      {"1.2.03", false, false, true, Date(2003, 2, 1)},
      {"01.02.85", false, true, true, Date(1985, 2, 1)},
      {"31.12.84", false, true, true, Date(2084, 12, 31)},
      {"01 02 03", false, false, true, Date(2003, 2, 1)},
      {"1.2.03", false, true, false, 0},
      {"1.2.03", true, false, false, 0},
      {"31.02.03", true, false, false, 0},
      {"06.05.21", true, true, true, Date(2021, 5, 6)},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text + (C.Plus ? " EDF+" : " EDF") + (C.Strict ? " strict" : ""));
    std::unique_ptr<TCustomEDFFileInfo> Info;
    if (C.Plus) {
      Info = std::make_unique<TEDFPlusFileInfo>(nullptr);
    } else {
      Info = std::make_unique<TEDFFileInfo>(nullptr);
    }
    Info->SetStrict(C.Strict);
    Info->ReadFromRaw(MainRaw(C.Text));
    EXPECT_EQ(Info->FieldValid(efiStartDate), C.Valid);
    // Expected is 0 in the invalid rows and is not compared there.
    if (C.Valid) {
      EXPECT_EQ(Info->StartDate(), C.Expected);
    }
  }
}

TEST(EDFMainHeader, StrictModeAndSeparatorsRevalidate) {
  TEDFFileInfo Info(nullptr);
  Info.SetStrict(false);
  TEDFFileInfoRaw Raw = MainRaw();
  Raw.SetRecordDuration("0,5");
  Info.ReadFromRaw(Raw);
  EXPECT_FALSE(Info.FieldValid(efiRecordDuration));
  Info.SetDecimalSeparator(',');
  // The raw text is not read again here, so the object has to keep "0,5" and parse it anew with
  // the comma.
  Info.Revalidate();
  EXPECT_TRUE(Info.FieldValid(efiRecordDuration));
  EXPECT_EQ(Info.RecordDuration(), 0.5L);
  Raw.SetRecordDuration(" 1");
  Info.ReadFromRaw(Raw);
  EXPECT_TRUE(Info.FieldValid(efiRecordDuration));
  // Changing strictness takes effect on fields already read, without a Revalidate() call: the
  // leading blank of " 1" now counts against it.
  Info.SetStrict(true);
  EXPECT_FALSE(Info.FieldValid(efiRecordDuration));
}

TEST(EDFMainHeader, EDFPlusReservedFieldAndContinuity) {
  struct Case {
    std::string Reserved;
    bool Valid, Continuous;
  };
  // Validity ignores letter case but continuity does not: "edf+c" is valid and yet counts as
  // discontinuous.
  const std::vector<Case> Cases = {
      {"EDF+C", true, true},  {"EDF+D", true, false}, {"edf+d", true, false},
      {"edf+c", true, false}, {"EDF+", false, false}, {"", false, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Reserved);
    TEDFPlusFileInfo Info(nullptr);
    TEDFFileInfoRaw Raw = MainRaw();
    Raw.SetReserved(C.Reserved);
    Info.ReadFromRaw(Raw);
    EXPECT_EQ(Info.FieldValid(efiReserved), C.Valid);
    EXPECT_EQ(Info.GetContinuous(), C.Continuous);
  }
  // Continuity is kept in the reserved text, so setting it rewrites that field.
  TEDFPlusFileInfo Info(nullptr);
  Info.SetContinuous(false);
  EXPECT_EQ(Info.Reserved(), "EDF+D");
}

TEST(EDFMainHeader, EDFPlusStartDateIsCopiedIntoTheRecordingField) {
  TEDFPlusFileInfo Info(nullptr);
  // The main header knows the start date while the recording text has X for it; GetRecording()
  // returns the two merged.
  TEDFFileInfoRaw Raw = MainRaw("07.05.21");
  Raw.SetRecording("Startdate X ADM-7 Tech_One PSG1 more text");
  Info.ReadFromRaw(Raw);
  EXPECT_EQ(Info.GetRecording(), "Startdate 07-MAY-2021 ADM-7 Tech_One PSG1 more text");
  // An underscore stands for a blank inside a subfield, since a real blank separates subfields.
  EXPECT_EQ(Info.RecordingInfo().Technician(), "Tech One");
  // Written back, the field keeps the date it left unknown until the text changes.
  EXPECT_EQ(Info.RecordingToWrite(), "Startdate X ADM-7 Tech_One PSG1 more text");
  // The additional text is everything after the equipment, so "more text" is replaced as a whole.
  // After this edit the filled-in date is written out too.
  Info.SetRecordingAdditional("SleepScoring=AASM2007");
  EXPECT_TRUE(Info.Modified());
  EXPECT_EQ(Info.GetRecording(), "Startdate 07-MAY-2021 ADM-7 Tech_One PSG1 SleepScoring=AASM2007");
  EXPECT_EQ(Info.RecordingToWrite(), Info.GetRecording());
}

TEST(EDFMainHeader, SettersMarkModifiedOnlyOnChangeAndSizesRefuseChangeWithData) {
  TEDFFileInfo Info(nullptr);
  Info.ReadFromRaw(MainRaw());
  // Neither call changes anything: the count is already 3, and trailing blanks are padding that
  // does not count as a difference.
  Info.SetNumberOfRecords(3);
  Info.SetPatient("X M 02-MAR-1960 Doe   ");
  EXPECT_FALSE(Info.Modified());
  Info.SetNumberOfRecords(4);
  EXPECT_TRUE(Info.Modified());
  // A duration of zero is answered with false, not with an exception.
  EXPECT_FALSE(Info.SetRecordDuration(0));
  EXPECT_TRUE(Info.SetRecordDuration(30));

  // Signal count and header size determine where the stored records lie, so they are locked once
  // there is data. The record count does not move existing records and stays free.
  Info.SetHasData(true);
  try {
    Info.SetNumberOfSignals(3);
    FAIL() << "no exception";
  } catch (const EDataFileDataExists& E) {
    EXPECT_STREQ(E.what(), "Data file already contains data");
  }
  EXPECT_THROW(Info.SetHeaderBytes(1024), EDataFileDataExists);
  Info.SetNumberOfRecords(5);  // never raises
  EXPECT_EQ(Info.NumberOfRecords(), 5);
}

TEST(EDFMainHeader, TextRuleRejectsLeadingBlanksAndNonASCIIOnlyWhenStrict) {
  struct Case {
    std::string Text;
    bool Strict, Valid;
  };
  // The bytes C3 BC are one u-umlaut in UTF-8. The escape ends at the l, which is not a
  // hexadecimal digit; a letter from a to f in its place would be taken into the escape.
  const std::vector<Case> Cases = {
      {"Doe", true, true},
      {" Doe", true, false},
      {" Doe", false, true},
      {"M\xC3\xBCller", true, false},
      {"M\xC3\xBCller", false, true},
      {"", true, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    TEDFFileInfo Info(nullptr);
    Info.SetStrict(C.Strict);
    // The setter stores a text that breaks the rules as well; only the validity of the field tells
    // the difference.
    Info.SetPatient(C.Text);
    EXPECT_EQ(Info.FieldValid(efiPatient), C.Valid);
    EXPECT_EQ(Info.GetPatient(), C.Text);  // stored as given: raw bytes, never re-encoded
  }
}

TEST(EDFMainHeader, EndOfAPlainRecordingNeedsValidFields) {
  TEDFFileInfo Info(nullptr);
  Info.ReadFromRaw(MainRaw());
  // 3 records of 1 s end 3 s after the start; the difference in days is scaled to seconds.
  EXPECT_NEAR((Info.GetEndDateTime() - Info.StartDateTime()) * 86400, 3, 1e-6);
  // Nothing has been read into this record, so its start, record count and duration are invalid
  // and no end can be computed.
  TEDFFileInfo Broken(nullptr);
  try {
    Broken.GetEndDateTime();
    FAIL() << "no exception";
  } catch (const EDataFileFieldValue& E) {
    EXPECT_STREQ(E.what(), "Invalid field value(s)");
  }
}

// ---- Signal headers ----

TEST(EDFSignalHeader, DigitalAndPhysicalRangesFollowTheirRules) {
  // Expected is the digital minimum and is compared only where that field is valid; the zeros in
  // the other rows are fillers.
  struct Case {
    std::string Name, DigitalMinimum, DigitalMaximum, PhysicalMinimum;
    bool Strict;
    char Decimal;
    bool DigitalMinimumValid, DigitalMaximumValid, PhysicalMinimumValid;
    int16_t Expected;
  };
  // An inverted or empty digital range invalidates both ends, while a minimum that cannot be read
  // leaves the maximum valid. Lenient mode takes -100.0 because its value is whole, but -100.5 is
  // no integer and -40000 does not fit 16 bits. A decimal comma needs both lenient mode and the
  // matching separator.
  const std::vector<Case> Cases = {
      {"both -32768", "-32768", "-32768", "-200", true, '.', false, false, true, 0},
      {"minimum above maximum", "10", "5", "-200", true, '.', false, false, true, 0},
      {"lenient -100.0", "-100.0", "2047", "-200", false, '.', true, true, true, -100},
      {"lenient -100.5", "-100.5", "2047", "-200", false, '.', false, true, true, 0},
      {"strict -100.0", "-100.0", "2047", "-200", true, '.', false, true, true, 0},
      {"out of range", "-40000", "2047", "-200", false, '.', false, true, true, 0},
      {"comma, default separator", "-2048", "2047", "-200,5", false, '.', true, true, false, -2048},
      {"comma, comma separator", "-2048", "2047", "-200,5", false, ',', true, true, true, -2048},
      {"comma, strict", "-2048", "2047", "-200,5", true, ',', true, true, false, -2048},
      {"leading blank, strict", " -2048", "2047", " -200", true, '.', false, true, false, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TEDFSignalInfo Signal(nullptr);
    Signal.SetStrict(C.Strict);
    Signal.SetDecimalSeparator(C.Decimal);
    TEDFSignalInfoRaw Raw = SignalRaw();
    Raw.SetDigitalMinimum(C.DigitalMinimum);
    Raw.SetDigitalMaximum(C.DigitalMaximum);
    Raw.SetPhysicalMinimum(C.PhysicalMinimum);
    Signal.ReadFromRaw(Raw);
    EXPECT_EQ(Signal.FieldValid(esiDigitalMinimum), C.DigitalMinimumValid);
    EXPECT_EQ(Signal.FieldValid(esiDigitalMaximum), C.DigitalMaximumValid);
    EXPECT_EQ(Signal.FieldValid(esiPhysicalMinimum), C.PhysicalMinimumValid);
    if (C.DigitalMinimumValid) {
      EXPECT_EQ(Signal.DigitalMinimum(), C.Expected);
    }
  }
}

TEST(EDFSignalHeader, EDFPlusDigitalRangeMustIncrease) {
  TEDFPlusSignalInfo Plus(nullptr);
  TEDFSignalInfo Plain(nullptr);
  // The casts give both pointers one type, without which the braced list has no element type to
  // deduce.
  for (TCustomEDFSignalInfo* Signal :
       {static_cast<TCustomEDFSignalInfo*>(&Plus), static_cast<TCustomEDFSignalInfo*>(&Plain)}) {
    // Strictness is left at its default on both. In that state plain EDF takes a range from 100
    // down to -100, though a strict plain signal refuses 10 and 5 in the table above.
    Signal->SetDigitalMinimum(100);
    Signal->SetDigitalMaximum(-100);
  }
  EXPECT_FALSE(Plus.FieldValid(esiDigitalMinimum));
  EXPECT_TRUE(Plain.FieldValid(esiDigitalMinimum));
}

TEST(EDFSignalHeader, GainAndPhysicalToDigital) {
  TEDFSignalInfo Signal(nullptr);
  Signal.ReadFromRaw(SignalRaw());
  ASSERT_TRUE(Signal.Calibrated());
  // Physical span over digital span: (200 + 200) / (2047 + 2048), about 0.0977 uV per step.
  EXPECT_NEAR(static_cast<double>(Signal.Gain()), 400.0 / 4095.0, 1e-15);
  EXPECT_EQ(Signal.PhysicalToDigital(-200), -2048);
  EXPECT_EQ(Signal.PhysicalToDigital(200), 2047);
  // Results are limited to plus or minus 2147483647, not to the digital range of the signal. The
  // lower limit is one above the smallest 32-bit integer, which keeps the two sides symmetric.
  EXPECT_EQ(Signal.PhysicalToDigital(1e300), 2147483647);
  EXPECT_EQ(Signal.PhysicalToDigital(-1e300), -2147483647);

  // Half a step rounds away from zero on both sides.
  TEDFSignalInfo Unit(nullptr);
  // Equal spans of 20 give a gain of 1, so the physical value itself is what gets rounded.
  Unit.SetPhysicalMinimum(-10);
  Unit.SetPhysicalMaximum(10);
  Unit.SetDigitalMinimum(-10);
  Unit.SetDigitalMaximum(10);
  EXPECT_EQ(Unit.PhysicalToDigital(2.5), 3);
  EXPECT_EQ(Unit.PhysicalToDigital(-2.5), -3);

  // A physical span of 0 means a gain of 0, and converting to digital would have to divide by it.
  TEDFSignalInfo Flat(nullptr);
  Flat.SetPhysicalMinimum(1);
  Flat.SetPhysicalMaximum(1);
  Flat.SetDigitalMinimum(0);
  Flat.SetDigitalMaximum(10);
  EXPECT_FALSE(Flat.Calibrated());
  try {
    Flat.PhysicalToDigital(1);
    FAIL() << "no exception";
  } catch (const EConvertError& E) {
    EXPECT_STREQ(E.what(), "Signal is not calibrated.");
  }
}

TEST(EDFSignalHeader, SamplesPerRecordRefusesChangeWithData) {
  TEDFSignalInfo Signal(nullptr);
  Signal.ReadFromRaw(SignalRaw());
  Signal.SetHasData(true);
  Signal.SetSamplesPerRecord(256);  // unchanged: fine
  EXPECT_THROW(Signal.SetSamplesPerRecord(128), EDataFileDataExists);
  // Without data the sample count may change again. Zero raises no exception; the field just
  // becomes invalid.
  Signal.SetHasData(false);
  Signal.SetSamplesPerRecord(0);
  EXPECT_FALSE(Signal.FieldValid(esiSamplesPerRecord));
}

// Builds the log-float template with each part in an 8-character slot: "uV" is followed by six
// blanks, and a longer text would be cut. The filter entry in front means that the parser must
// find the template inside the text, not just at its start.
std::string LogFloatPrefiltering(const std::string& Dimension, const std::string& Ymin, const std::string& A) {
  auto Pad8 = [](std::string S) {
    S.resize(8, ' ');
    return S;
  };
  return "HP:0.1Hz sign*LN[sign*(" + Pad8(Dimension) + ")/(" + Pad8(Ymin) + ")]/(" + Pad8(A) + ")";
}

TEST(EDFSignalHeader, LogFloatSignals) {
  struct Case {
    std::string Name, Prefiltering, Dimension;
    int16_t DigitalMinimum;
    bool Expected;
  };
  // Each failing row breaks one condition: the dimension field must be "Filtered", the digital
  // minimum -32767, the numbers readable without a leading blank, and the closing bracket in
  // place.
  const std::vector<Case> Cases = {
      {"well formed", LogFloatPrefiltering("uV", "0.001", "10"), "Filtered", -32767, true},
      {"other dimension", LogFloatPrefiltering("uV", "0.001", "10"), "uV", -32767, false},
      {"other range", LogFloatPrefiltering("uV", "0.001", "10"), "Filtered", -32768, false},
      {"Ymin not a number", LogFloatPrefiltering("uV", "x", "10"), "Filtered", -32767, false},
      {"blank before a", LogFloatPrefiltering("uV", "0.001", " 10"), "Filtered", -32767, false},
      {"broken template", "sign*LN[sign*(uV      )/(0.001   )]/(10      ]", "Filtered", -32767, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TEDFSignalInfo Signal(nullptr);
    TEDFSignalInfoRaw Raw = SignalRaw();
    Raw.SetPrefiltering(C.Prefiltering);
    Raw.SetPhysicalDimension(C.Dimension);
    Raw.SetDigitalMinimum(std::to_string(C.DigitalMinimum));
    Raw.SetDigitalMaximum("32767");
    Raw.SetPhysicalMinimum("-32767");
    Raw.SetPhysicalMaximum("32767");
    Signal.ReadFromRaw(Raw);
    EXPECT_EQ(Signal.IsLogFloat(), C.Expected);
    if (C.Expected) {
      // The real unit comes from the template; the dimension field holds just the word "Filtered".
      EXPECT_EQ(Signal.GetPhysicalDimension(), "uV");
      // Exact equality with an L literal requires parsing at long double precision. Where that
      // type is wider than double, a detour through double would give a different 0.001.
      EXPECT_EQ(Signal.LogYmin(), 0.001L);
      EXPECT_EQ(Signal.LogA(), 10.0L);
    } else {
      EXPECT_EQ(Signal.GetPhysicalDimension(), C.Dimension);
    }
  }

  long double Ymin = 0, A = 0;
  std::string Dimension;
  // The fixed words match despite their different letter case, and the numbers follow the
  // separator passed in, so "0,5" is 0.5.
  EXPECT_TRUE(ParseLogFloatPrefilter("SIGN*ln[sign*(mV      )/(0,5     )]/(2       )", Ymin, A, 0, ',', Dimension));
  EXPECT_EQ(Dimension, "mV");
  EXPECT_EQ(Ymin, 0.5L);
  EXPECT_EQ(A, 2.0L);
  // The text ends inside the first slot, so the parser has to notice the missing rest.
  EXPECT_FALSE(ParseLogFloatPrefilter("sign*LN[sign*(mV", Ymin, A, 0, '.', Dimension));
}

TEST(EDFSignalHeader, AnnotationSignals) {
  struct Case {
    std::string Name;
    std::string Label, Dimension;
    double PhysicalMaximum;
    int16_t DigitalMinimum;
    bool Expected;
  };
  // An annotation signal needs the label "EDF Annotations", an empty dimension, a physical range
  // that is not flat and the full 16-bit digital range. The rows after the first break one of
  // these each.
  const std::vector<Case> Cases = {
      {"annotations", "EDF Annotations", "", 1, -32768, true},
      {"flat physical range", "EDF Annotations", "", 0, -32768, false},
      {"with a dimension", "EDF Annotations", "uV", 1, -32768, false},
      {"other label", "BDF Annotations", "", 1, -32768, false},
      {"narrow digital range", "EDF Annotations", "", 1, -32767, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TEDFPlusSignalInfo Signal(nullptr);
    // Starts from an empty record instead of SignalRaw(), so only the texts set here decide the
    // result.
    TEDFSignalInfoRaw Raw;
    Raw.SetLabel(C.Label);
    Raw.SetPhysicalDimension(C.Dimension);
    Raw.SetPhysicalMinimum("0");
    Raw.SetPhysicalMaximum(std::to_string(static_cast<int>(C.PhysicalMaximum)));
    Raw.SetDigitalMinimum(std::to_string(C.DigitalMinimum));
    Raw.SetDigitalMaximum("32767");
    Raw.SetSamplesPerRecord("10");
    Signal.ReadFromRaw(Raw);
    EXPECT_EQ(Signal.IsAnnotationSignal(), C.Expected);
  }
}

TEST(EDFSignalHeader, AssignCopiesValuesAndValidity) {
  TEDFSignalInfo Source(nullptr);
  TEDFSignalInfoRaw Raw = SignalRaw();
  // One unreadable field shows that Assign() takes over invalid states along with values.
  Raw.SetSamplesPerRecord("x");
  Source.ReadFromRaw(Raw);
  TEDFSignalInfo Copy(nullptr);
  Copy.Assign(Source);
  EXPECT_EQ(Copy.Label(), "EEG C3");
  EXPECT_EQ(Copy.DigitalMaximum(), 2047);
  EXPECT_FALSE(Copy.FieldValid(esiSamplesPerRecord));
  // Calibration rests on the physical and digital ranges, so the bad sample count does not affect
  // it.
  EXPECT_TRUE(Copy.Calibrated());
}

}  // namespace
}  // namespace quorvel

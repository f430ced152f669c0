// Lays out EDF and EDF+ files byte by byte: the main header, the signal headers field by field, the data
// records as 16-bit little-endian samples and the TALs of the annotation signals. Numbers are formatted
// with std::to_chars so that no process locale can change a byte.
#include "edf-builder/EdfBuilder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <utility>

namespace quorvel::testsupport {

namespace {

// Place of a main header field: byte offset from the start of the file and width in bytes.
struct FieldPlace {
  int Offset;
  int Width;
};

// Indexed by the numeric value of MainField, so the order must follow that enum. The fields touch
// one another (8 + 80 = 88, up to 252 + 4 = 256). HeaderBytes relies on this: it joins the fields
// by width alone and never reads the offsets.
constexpr std::array<FieldPlace, 10> MainPlaces{
    {{0, 8}, {8, 80}, {88, 80}, {168, 8}, {176, 8}, {184, 8}, {192, 44}, {236, 8}, {244, 8}, {252, 4}}};
// Indexed by the numeric value of SignalField. The widths add up to 256, the number of bytes
// HeaderSize counts for a signal.
constexpr std::array<int, 10> SignalWidths{16, 80, 8, 8, 8, 8, 8, 80, 8, 32};

constexpr const char* MonthNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Pads with spaces on the right or cuts the text without an error, so an overlong text cannot
// shift the fields behind it. The width counts bytes, not characters.
std::string FitField(std::string Text, int Width) {
  Text.resize(static_cast<size_t>(Width), ' ');
  return Text;
}

// An int64_t needs at most 20 characters, sign included, so the buffer always suffices and the
// error code needs no check.
std::string IntText(int64_t Value) {
  char Buffer[32];
  auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
  return std::string(Buffer, Result.ptr);
}

// Keeps the last two decimal digits, so the same helper serves days and years: 5 gives "05", 2024
// gives "24".
std::string TwoDigits(int Value) {
  std::string Text = IntText(Value % 100);
  return Text.size() < 2 ? "0" + Text : Text;
}

// The quantisation shared by the writer and the expected-value queries, so both give the same digits:
// rounded half away from zero, clamped to the digital range.
class Quantizer {
 public:
  // Ordering the two digital limits first lets a signal with an inverted digital range work, and
  // std::clamp needs low <= high. Equal digital limits would make the gain a division by zero, and
  // equal physical limits make it 0; both mark the scale as unusable.
  explicit Quantizer(const EdfSignal& Signal)
      : FPhysicalMinimum(Signal.PhysicalMinimum()),
        FGain(Signal.Gain()),
        FDigitalMinimum(Signal.DigitalMinimum()),
        FLow(std::clamp(std::min(Signal.DigitalMinimum(), Signal.DigitalMaximum()), -32768, 32767)),
        FHigh(std::clamp(std::max(Signal.DigitalMinimum(), Signal.DigitalMaximum()), -32768, 32767)),
        FUsable(Signal.DigitalMaximum() != Signal.DigitalMinimum() && std::isfinite(FGain) && FGain != 0) {}

  // Without a usable scale, or for NaN, the digital minimum stands in, brought into the range.
  // Otherwise, with physical and digital ranges both -100 to 100, the gain is 1, so 2.5 becomes 3
  // and -2.5 becomes -3.
  int16_t operator()(double Physical) const {
    if (!FUsable || std::isnan(Physical)) return static_cast<int16_t>(std::clamp(FDigitalMinimum, FLow, FHigh));
    double Digital = (Physical - FPhysicalMinimum) / FGain + FDigitalMinimum;
    // Far values and infinities must leave here, before the cast to int, because converting a
    // double that int cannot hold is undefined. Values less than one step outside the range pass
    // on and are caught by the last clamp.
    if (!(Digital > FLow - 1)) return static_cast<int16_t>(FLow);
    if (!(Digital < FHigh + 1)) return static_cast<int16_t>(FHigh);
    auto Whole = static_cast<int>(Digital);  // truncated toward zero; the fraction below is exact
    double Fraction = Digital - Whole;
    // At most one of the two comparisons is true, so this adds 1, subtracts 1 or leaves the
    // truncated value alone.
    Whole += static_cast<int>(Fraction >= 0.5) - static_cast<int>(Fraction <= -0.5);
    return static_cast<int16_t>(std::clamp(Whole, FLow, FHigh));
  }

 private:
  double FPhysicalMinimum;
  double FGain;
  int FDigitalMinimum;
  int FLow;
  int FHigh;
  // Must stay declared after FGain: members are initialised in declaration order, and the
  // initialiser of this one reads FGain.
  bool FUsable;
};

// Passes bytes on to a writer while applying patches and the truncation of the builder.
class PatchingSink {
 public:
  PatchingSink(const std::function<void(const char*, size_t)>& Out,
               const std::vector<std::pair<int64_t, std::string>>& Patches, std::optional<int64_t> Limit)
      : FOut(Out), FPatches(Patches), FLimit(Limit) {}

  // Cuts the piece at the limit, lays the patches over what remains and hands it on. Where patches
  // overlap, the one added later wins. A patch beyond the last byte written has no effect; it does
  // not lengthen the file.
  void Write(const char* Data, size_t Count) {
    // With a limit of 300, a piece of 512 bytes at position 256 shrinks to 44. The position then
    // rests at the limit, so later pieces shrink to nothing.
    if (FLimit && FPosition + static_cast<int64_t>(Count) > *FLimit)
      Count = static_cast<size_t>(std::max<int64_t>(0, *FLimit - FPosition));
    if (Count == 0) return;
    int64_t End = FPosition + static_cast<int64_t>(Count);
    bool Touched = false;
    for (const auto& [Offset, Bytes] : FPatches) {
      // The part of the patch that lies in this piece, in file offsets. A patch may span two
      // pieces: 4 bytes at offset 254 put their first two into a header ending at 256 and the
      // other two into the next piece.
      int64_t From = std::max(Offset, FPosition);
      int64_t To = std::min(Offset + static_cast<int64_t>(Bytes.size()), End);
      if (From >= To) continue;
      // The caller's bytes are const, so patching works on a copy. It is made once per piece, at
      // the first patch that hits; copying again would undo the patches already applied.
      if (!Touched) FCopy.assign(Data, Count);
      Touched = true;
      std::memcpy(FCopy.data() + (From - FPosition), Bytes.data() + (From - Offset), static_cast<size_t>(To - From));
    }
    FOut(Touched ? FCopy.data() : Data, Count);
    FPosition = End;
  }
  void Write(const std::string& Bytes) { Write(Bytes.data(), Bytes.size()); }

 private:
  // Held by reference, as are the patches: both must outlive the sink. Emit keeps the sink as a
  // local variable, which satisfies this.
  const std::function<void(const char*, size_t)>& FOut;
  const std::vector<std::pair<int64_t, std::string>>& FPatches;
  std::optional<int64_t> FLimit;
  // Bytes passed on so far, which is the file offset of the next piece.
  int64_t FPosition = 0;
  std::string FCopy;
};

}  // namespace

int MainFieldOffset(MainField Field) { return MainPlaces.at(static_cast<size_t>(Field)).Offset; }
int MainFieldWidth(MainField Field) { return MainPlaces.at(static_cast<size_t>(Field)).Width; }
int SignalFieldWidth(SignalField Field) { return SignalWidths.at(static_cast<size_t>(Field)); }

// The signal headers are stored field by field: one field for all signals, then the next field.
// For the field with index 2, with 3 signals and signal 1, the fields before it take 16 + 80 = 96
// bytes per signal, so the offset is 256 + 3 * 96 + 1 * 8 = 552.
int64_t SignalFieldOffset(SignalField Field, int SignalCount, int Index) {
  int Before = 0;
  for (size_t K = 0; K < static_cast<size_t>(Field); ++K) Before += SignalWidths[K];
  return 256 + int64_t{SignalCount} * Before + int64_t{Index} * SignalFieldWidth(Field);
}

// Gives the longest fixed-point text that fits, without exponent or trailing zeros. A MaxLength of
// 0 or less means no limit. Decimals are dropped silently to fit: 123.456789 in 8 characters
// becomes "123.4568". It throws only for a value that is not finite or whose whole part is already
// too long.
std::string EdfNumberText(double Value, int MaxLength) {
  if (!std::isfinite(Value)) throw std::invalid_argument("EdfNumberText: value is not finite");
  char Buffer[512];
  auto Format = [&](int Precision) {
    auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::fixed, Precision);
    std::string Text(Buffer, Result.ptr);
    // Zeros are stripped only behind a decimal point, otherwise "100" would become "1". "3.000"
    // first becomes "3." and then "3".
    if (Text.find('.') != std::string::npos) {
      Text.erase(Text.find_last_not_of('0') + 1);
      if (Text.back() == '.') Text.pop_back();
    }
    // A small negative value can round to zero and keep its sign, as can -0.0 itself.
    if (Text == "-0") Text = "0";
    return Text;
  };
  std::string Whole = Format(0);
  int IntegerDigits = static_cast<int>(Whole.size()) - (Whole[0] == '-' ? 1 : 0);
  // Starts with about 15 significant digits, which hides binary rounding noise: 0.1 + 0.2 is
  // written as "0.3". Each round then gives up one decimal.
  for (int Precision = std::clamp(15 - IntegerDigits, 0, 15); Precision >= 0; --Precision) {
    std::string Text = Format(Precision);
    if (MaxLength <= 0 || static_cast<int>(Text.size()) <= MaxLength) return Text;
  }
  throw std::invalid_argument("EdfNumberText: " + Whole + " does not fit in " + IntText(MaxLength) + " characters");
}

// Builds one TAL: signed onset, optional duration after byte 0x15, byte 0x14, each text closed by
// 0x14, and a final zero byte. Onset 1.5, duration 2 and text "A" give +1.5, 0x15, 2, 0x14, A,
// 0x14, 0. The sign is written here because a TAL onset needs it even when positive.
std::string EdfTal(double Onset, std::optional<double> Duration, const std::vector<std::string>& Texts) {
  std::string Tal = Onset >= 0 ? "+" + EdfNumberText(Onset) : "-" + EdfNumberText(-Onset);
  // Tests whether a duration was given, not its value: a duration of 0 is written out.
  if (Duration) Tal += '\x15' + EdfNumberText(*Duration);
  Tal += '\x14';
  for (const auto& Text : Texts) Tal += Text + '\x14';
  Tal += '\0';
  return Tal;
}

// The single empty text produces the two 0x14 bytes in a row after the onset that mark a
// time-keeping TAL.
std::string EdfTimeKeepingTal(double Onset) { return EdfTal(Onset, std::nullopt, {""}); }

// ---------------------------------------------------------------------------------------------------------
// EdfSignal

EdfSignal::EdfSignal(std::string Label) : FLabel(std::move(Label)), FRawFields(10) {}

// A SamplesPerRecord of 0 asks for automatic sizing: MakePlan then picks a size that holds the
// largest record. The physical limits differ so that the gain stays usable.
EdfSignal EdfSignal::Annotations(int SamplesPerRecord) {
  EdfSignal Signal("EDF Annotations");
  Signal.FIsAnnotations = true;
  Signal.FPhysicalMinimum = -1;
  Signal.FPhysicalMaximum = 1;
  Signal.FSamplesPerRecord = SamplesPerRecord;
  return Signal;
}

EdfSignal& EdfSignal::Label(std::string Text) {
  FLabel = std::move(Text);
  return *this;
}
EdfSignal& EdfSignal::Transducer(std::string Text) {
  FTransducer = std::move(Text);
  return *this;
}
EdfSignal& EdfSignal::Dimension(std::string Text) {
  FDimension = std::move(Text);
  return *this;
}
EdfSignal& EdfSignal::Prefiltering(std::string Text) {
  FPrefiltering = std::move(Text);
  return *this;
}
EdfSignal& EdfSignal::Reserved(std::string Text) {
  FReserved = std::move(Text);
  return *this;
}
EdfSignal& EdfSignal::Physical(double Minimum, double Maximum) {
  FPhysicalMinimum = Minimum;
  FPhysicalMaximum = Maximum;
  return *this;
}
EdfSignal& EdfSignal::Digital(int Minimum, int Maximum) {
  FDigitalMinimum = Minimum;
  FDigitalMaximum = Maximum;
  return *this;
}
EdfSignal& EdfSignal::SamplesPerRecord(int Count) {
  if (Count < 0) throw std::invalid_argument("EdfSignal: negative samples per record");
  FSamplesPerRecord = Count;
  return *this;
}
// Setting one source of samples does not clear another; FillRecord decides which one counts.
EdfSignal& EdfSignal::Values(Generator Function) {
  FGenerator = std::move(Function);
  return *this;
}
EdfSignal& EdfSignal::Blocks(BlockGenerator Function) {
  FBlockGenerator = std::move(Function);
  return *this;
}
EdfSignal& EdfSignal::DigitalValues(std::vector<int16_t> Values) {
  FDigitalValues = std::move(Values);
  return *this;
}
EdfSignal& EdfSignal::DigitalValues(DigitalGenerator Function) {
  FDigitalGenerator = std::move(Function);
  return *this;
}
// Replaces only the header text. Samples are still computed from the numeric settings, so the
// header can be made to contradict the data.
EdfSignal& EdfSignal::RawField(SignalField Field, std::string Text) {
  FRawFields.at(static_cast<size_t>(Field)) = std::move(Text);
  return *this;
}

bool EdfSignal::HasRawField(SignalField Field) const { return FRawFields.at(static_cast<size_t>(Field)).has_value(); }

double EdfSignal::Gain() const { return (FPhysicalMaximum - FPhysicalMinimum) / (FDigitalMaximum - FDigitalMinimum); }

int16_t EdfSignal::ToDigital(double Physical) const { return Quantizer(*this)(Physical); }

// Inverse of the scaling, without clamping. With physical -200 to 200 and digital -100 to 100 the
// gain is 2, so 10 gives -200 + 110 * 2 = 20.
double EdfSignal::ToPhysical(int Digital) const { return FPhysicalMinimum + (Digital - FDigitalMinimum) * Gain(); }

// Returns the text unpadded; HeaderBytes fits it to the field width. For an automatically sized
// annotation signal the sample count here is still the configured value, so HeaderBytes takes the
// planned one instead.
std::string EdfSignal::FieldText(SignalField Field) const {
  if (const auto& Raw = FRawFields.at(static_cast<size_t>(Field))) return *Raw;
  switch (Field) {
    case SignalField::Label: return FLabel;
    case SignalField::Transducer: return FTransducer;
    case SignalField::PhysicalDimension: return FDimension;
    case SignalField::PhysicalMinimum: return EdfNumberText(FPhysicalMinimum, 8);
    case SignalField::PhysicalMaximum: return EdfNumberText(FPhysicalMaximum, 8);
    case SignalField::DigitalMinimum: return IntText(FDigitalMinimum);
    case SignalField::DigitalMaximum: return IntText(FDigitalMaximum);
    case SignalField::Prefiltering: return FPrefiltering;
    case SignalField::SamplesPerRecord: return IntText(FSamplesPerRecord);
    case SignalField::Reserved: return FReserved;
  }
  return {};
}

// Fills one record from the first source that is set, in this order: digital values, digital
// generator, block generator, generator. Physical values go through the Quantizer; digital ones
// bypass it.
void EdfSignal::FillRecord(int64_t Record, double Onset, double Duration, int Samples, std::span<int16_t> Out,
                           std::vector<double>& Scratch) const {
  size_t Count = std::min(Out.size(), static_cast<size_t>(std::max(Samples, 0)));
  double Interval = Samples > 0 ? Duration / Samples : 0;
  // The values repeat over the whole recording. With 3 values and 2 samples per record, record 1
  // covers samples 2 and 3 and so takes values 2 and 0.
  if (!FDigitalValues.empty()) {
    auto Size = static_cast<int64_t>(FDigitalValues.size());
    int64_t First = Record * Samples;
    for (size_t K = 0; K < Count; ++K)
      Out[K] = FDigitalValues[static_cast<size_t>((First + static_cast<int64_t>(K)) % Size)];
  } else if (FDigitalGenerator) {
    // The generator gets the sample number counted from the start of the recording, so gaps
    // between record onsets do not show in it. Results are limited to 16 bits, not to the signal's
    // digital range.
    int64_t First = Record * Samples;
    for (size_t K = 0; K < Count; ++K)
      Out[K] = static_cast<int16_t>(std::clamp(FDigitalGenerator(First + static_cast<int64_t>(K)), -32768, 32767));
  } else if (FBlockGenerator) {
    // Zeroed for each record, so samples the generator leaves alone become 0.0 rather than values
    // from an earlier use of the shared scratch vector.
    Scratch.assign(Count, 0.0);
    FBlockGenerator(Record, Onset, Interval, std::span<double>(Scratch));
    Quantizer Quantize(*this);
    for (size_t K = 0; K < Count; ++K) Out[K] = Quantize(Scratch[K]);
  } else if (FGenerator) {
    Quantizer Quantize(*this);
    for (size_t K = 0; K < Count; ++K) Out[K] = Quantize(FGenerator(Onset + static_cast<double>(K) * Interval));
  } else {
    // No source: the digital value nearest to 0 within the range. A range of 100 to 200 gives 100.
    int Zero = std::clamp(0, std::min(FDigitalMinimum, FDigitalMaximum), std::max(FDigitalMinimum, FDigitalMaximum));
    std::fill(Out.begin(), Out.begin() + static_cast<std::ptrdiff_t>(Count), static_cast<int16_t>(Zero));
  }
}

// ---------------------------------------------------------------------------------------------------------
// EdfBuilder

// What is resolved only when the file is laid out: the size of automatically sized annotation signals and
// the record and annotation signal each annotation goes into.
struct EdfBuilder::Plan {
  std::vector<int> Samples;                                       // samples per record of every signal
  std::vector<int> AnnotationSignals;                             // signal index of every annotation signal
  std::map<std::pair<int64_t, int>, std::vector<size_t>> Placed;  // indices of FAnnotations
  std::map<std::pair<int64_t, int>, size_t> Raw;                  // index of FRawAnnotationBytes

  // Raw bytes replace the whole content of their block, the time-keeping TAL included. MakePlan
  // measures with this method and Block writes with it, so the automatic size matches the content.
  std::string Tals(const EdfBuilder& Builder, int64_t Record, int AnnotationSignal) const {
    if (auto It = Raw.find({Record, AnnotationSignal}); It != Raw.end())
      return std::get<2>(Builder.FRawAnnotationBytes[It->second]);
    std::string Bytes;
    if (AnnotationSignal == 0) Bytes = EdfTimeKeepingTal(Builder.RecordOnset(Record));
    if (auto It = Placed.find({Record, AnnotationSignal}); It != Placed.end())
      for (size_t I : It->second) {
        const EdfAnnotation& A = Builder.FAnnotations[I];
        Bytes += EdfTal(A.Onset, A.Duration, {A.Text});
      }
    return Bytes;
  }

  // The annotation signal's share of a record, exactly two bytes per sample, filled up with zero
  // bytes. Generated TALs that do not fit throw; raw bytes are simply cut.
  std::string Block(const EdfBuilder& Builder, int64_t Record, int AnnotationSignal) const {
    std::string Bytes = Tals(Builder, Record, AnnotationSignal);
    auto Size =
        static_cast<size_t>(Samples[static_cast<size_t>(AnnotationSignals[static_cast<size_t>(AnnotationSignal)])]) * 2;
    if (Bytes.size() > Size && !Raw.contains({Record, AnnotationSignal}))
      throw std::logic_error("EdfBuilder: the annotations of record " + IntText(Record) + " need " +
                             IntText(static_cast<int64_t>(Bytes.size())) + " bytes, the annotation signal holds " +
                             IntText(static_cast<int64_t>(Size)));
    Bytes.resize(Size, '\0');
    return Bytes;
  }
};

EdfBuilder& EdfBuilder::Format(EdfFormat Value) {
  FFormat = Value;
  return Changed();
}
EdfBuilder& EdfBuilder::Patient(std::string Text) {
  FPatient = std::move(Text);
  return Changed();
}
EdfBuilder& EdfBuilder::Recording(std::string Text) {
  FRecording = std::move(Text);
  return Changed();
}
// The month is checked because FieldText uses it as an index into MonthNames.
EdfBuilder& EdfBuilder::Start(int Year, int Month, int Day, int Hour, int Minute, int Second) {
  if (Month < 1 || Month > 12) throw std::invalid_argument("EdfBuilder: month out of range");
  FYear = Year;
  FMonth = Month;
  FDay = Day;
  FHour = Hour;
  FMinute = Minute;
  FSecond = Second;
  return Changed();
}
EdfBuilder& EdfBuilder::RecordDuration(double Seconds) {
  FRecordDuration = Seconds;
  return Changed();
}
// Drops onsets set earlier, so the records follow one another at the record duration. RecordOnsets
// in turn overrides the count given here.
EdfBuilder& EdfBuilder::Records(int64_t Count) {
  if (Count < 0) throw std::invalid_argument("EdfBuilder: negative record count");
  FRecordCount = Count;
  FRecordOnsets.clear();
  return Changed();
}
EdfBuilder& EdfBuilder::RecordOnsets(std::vector<double> Onsets) {
  FRecordCount = static_cast<int64_t>(Onsets.size());
  FRecordOnsets = std::move(Onsets);
  return Changed();
}
EdfBuilder& EdfBuilder::AddSignal(EdfSignal Signal) {
  FSignals.push_back(std::move(Signal));
  return Changed();
}
EdfBuilder& EdfBuilder::AddAnnotationSignal(int SamplesPerRecord) {
  return AddSignal(EdfSignal::Annotations(SamplesPerRecord));
}

// AnnotationSignal counts annotation signals only, not all signals. It is checked when the plan is
// made, so the signal may be added after the annotation.
EdfBuilder& EdfBuilder::Annotate(double Onset, std::string Text, std::optional<double> Duration, int AnnotationSignal) {
  FAnnotations.push_back({Onset, Duration, std::move(Text), AnnotationSignal, std::nullopt});
  return Changed();
}
EdfBuilder& EdfBuilder::AnnotateInRecord(int64_t Record, double Onset, std::string Text, std::optional<double> Duration,
                                         int AnnotationSignal) {
  FAnnotations.push_back({Onset, Duration, std::move(Text), AnnotationSignal, Record});
  return Changed();
}
EdfBuilder& EdfBuilder::RawAnnotationBytes(int64_t Record, int AnnotationSignal, std::string Bytes) {
  FRawAnnotationBytes.emplace_back(Record, AnnotationSignal, std::move(Bytes));
  return Changed();
}
EdfBuilder& EdfBuilder::RawField(MainField Field, std::string Text) {
  FRawFields.at(static_cast<size_t>(Field)) = std::move(Text);
  return Changed();
}
// The offset refers to the finished file. Patches go over the bytes only while they are emitted,
// so queries such as DigitalSample and HeaderBytes do not show them.
EdfBuilder& EdfBuilder::PatchBytes(int64_t Offset, std::string Bytes) {
  if (Offset < 0) throw std::invalid_argument("EdfBuilder: negative patch offset");
  FPatches.emplace_back(Offset, std::move(Bytes));
  return Changed();
}
EdfBuilder& EdfBuilder::AppendBytes(const std::string& Bytes) {
  FAppended += Bytes;
  return Changed();
}
EdfBuilder& EdfBuilder::TruncateAt(int64_t Size) {
  if (Size < 0) throw std::invalid_argument("EdfBuilder: negative truncation size");
  FTruncateAt = Size;
  return Changed();
}

// The plan is dropped now because the caller may change the signal through the reference. Make
// such changes before the next query: that query builds a new plan, which a later change through
// the same reference does not drop.
EdfSignal& EdfBuilder::Signal(int Index) {
  Changed();
  return FSignals.at(static_cast<size_t>(Index));
}
const EdfSignal& EdfBuilder::Signal(int Index) const { return FSignals.at(static_cast<size_t>(Index)); }

int64_t EdfBuilder::RecordCount() const { return FRecordCount; }

double EdfBuilder::RecordOnset(int64_t Record) const {
  if (FRecordOnsets.empty()) return static_cast<double>(Record) * FRecordDuration;
  return FRecordOnsets.at(static_cast<size_t>(Record));
}

// Seen advances only on annotation signals, since the left side of && is tested first. If signals
// 1 and 3 are annotation signals, asking for 1 returns 3. Returns -1 if there is no such signal.
int EdfBuilder::AnnotationSignalIndex(int AnnotationSignal) const {
  int Seen = 0;
  for (int I = 0; I < SignalCount(); ++I)
    if (FSignals[static_cast<size_t>(I)].IsAnnotations() && Seen++ == AnnotationSignal) return I;
  return -1;
}

// The plan stores sizes and indices into the builder's lists, so every setter has to end here;
// otherwise queries would answer from the old layout.
EdfBuilder& EdfBuilder::Changed() {
  FPlan.reset();
  return *this;
}

// Built on the first query and kept until the next change. If MakePlan throws, nothing is stored
// and the next query tries again.
const EdfBuilder::Plan& EdfBuilder::CurrentPlan() const {
  if (!FPlan) FPlan = std::make_shared<const Plan>(MakePlan());
  return *FPlan;
}

// Places annotations and raw bytes first and sizes the signals last, because the sizing reads both
// maps through Tals.
EdfBuilder::Plan EdfBuilder::MakePlan() const {
  Plan P;
  for (int I = 0; I < SignalCount(); ++I) {
    P.Samples.push_back(FSignals[static_cast<size_t>(I)].SamplesPerRecord());
    if (FSignals[static_cast<size_t>(I)].IsAnnotations()) P.AnnotationSignals.push_back(I);
  }
  auto CheckSignal = [&](int AnnotationSignal) {
    if (AnnotationSignal < 0 || AnnotationSignal >= static_cast<int>(P.AnnotationSignals.size()))
      throw std::logic_error("EdfBuilder: there is no annotation signal " + IntText(AnnotationSignal));
  };
  auto CheckRecord = [&](int64_t Record) {
    if (Record < 0 || Record >= FRecordCount)
      throw std::logic_error("EdfBuilder: there is no data record " + IntText(Record));
  };
  for (size_t Index = 0; Index < FAnnotations.size(); ++Index) {
    const EdfAnnotation& A = FAnnotations[Index];
    CheckSignal(A.AnnotationSignal);
    int64_t Record = 0;
    if (A.Record) {
      Record = *A.Record;
    } else {
      // The last record that starts at or before the onset (with a little slack for onsets such as 3 * 0.1).
      int64_t Low = 0, High = FRecordCount;  // answer in [Low, High)
      // With a record duration of 0.1, record 3 starts at 0.30000000000000004, so without the
      // slack an annotation at 0.3 would land in record 2.
      double Onset = A.Onset + 1e-9 * std::max(1.0, std::fabs(A.Onset));
      // Binary search, which needs ascending record onsets. With onsets 0, 1, 2, 3 and an
      // annotation at 2.5, Low goes to 2, then High to 3, and record 2 is chosen. An onset before
      // the first record ends up in record 0; without any records, CheckRecord throws.
      while (High - Low > 1) {
        int64_t Middle = Low + (High - Low) / 2;
        if (RecordOnset(Middle) <= Onset)
          Low = Middle;
        else
          High = Middle;
      }
      Record = Low;
    }
    CheckRecord(Record);
    P.Placed[{Record, A.AnnotationSignal}].push_back(Index);
  }
  for (size_t Index = 0; Index < FRawAnnotationBytes.size(); ++Index) {
    const auto& [Record, AnnotationSignal, Bytes] = FRawAnnotationBytes[Index];
    CheckSignal(AnnotationSignal);
    CheckRecord(Record);
    // Overwrites an earlier entry, so the last raw bytes given for a block win.
    P.Raw[{Record, AnnotationSignal}] = Index;
  }
  for (size_t A = 0; A < P.AnnotationSignals.size(); ++A) {
    int& Samples = P.Samples[static_cast<size_t>(P.AnnotationSignals[A])];
    if (Samples > 0) continue;
    size_t Largest = 0;
    // The first annotation signal has a time-keeping TAL in each record, and its length varies
    // with the onset, so all records are measured. The others have content only where something
    // was placed.
    if (A == 0) {
      for (int64_t R = 0; R < FRecordCount; ++R) Largest = std::max(Largest, P.Tals(*this, R, 0).size());
    } else {
      for (const auto& Entry : P.Placed)
        if (Entry.first.second == static_cast<int>(A))
          Largest = std::max(Largest, P.Tals(*this, Entry.first.first, static_cast<int>(A)).size());
      for (const auto& Entry : P.Raw)
        if (Entry.first.second == static_cast<int>(A))
          Largest = std::max(Largest, std::get<2>(FRawAnnotationBytes[Entry.second]).size());
    }
    // Rounds up to whole 16-bit samples: 21 bytes need 11. An annotation signal without content
    // still gets one sample.
    Samples = std::max(1, static_cast<int>((Largest + 1) / 2));
  }
  if (!FAnnotations.empty() && P.AnnotationSignals.empty())
    throw std::logic_error("EdfBuilder: annotations need an annotation signal");
  return P;
}

// Asks the plan only for an automatically sized annotation signal. The parameter hides the method
// of the same name, hence this->.
int EdfBuilder::SamplesPerRecord(int Signal) const {
  if (!this->Signal(Signal).IsAnnotations() || this->Signal(Signal).SamplesPerRecord() > 0)
    return this->Signal(Signal).SamplesPerRecord();
  return CurrentPlan().Samples.at(static_cast<size_t>(Signal));
}

int64_t EdfBuilder::HeaderSize() const { return (int64_t{SignalCount()} + 1) * 256; }

int64_t EdfBuilder::RecordSize() const {
  const Plan& P = CurrentPlan();
  int64_t Samples = 0;
  for (int N : P.Samples) Samples += N;
  return Samples * 2;
}

// Patches do not count, as they never change the length. A truncation size beyond the end leaves
// the size as it is.
int64_t EdfBuilder::FileSize() const {
  int64_t Size = HeaderSize() + FRecordCount * RecordSize() + static_cast<int64_t>(FAppended.size());
  return FTruncateAt ? std::min(Size, *FTruncateAt) : Size;
}

// For a start on 5 March 2024 the start date field reads "05.03.24", while the EDF+ recording
// field gets "Startdate 05-MAR-2024 X X X" with the full year. Truncation does not change the
// number of records stated.
std::string EdfBuilder::FieldText(MainField Field) const {
  if (const auto& Raw = FRawFields.at(static_cast<size_t>(Field))) return *Raw;
  bool Plus = FFormat != EdfFormat::Edf;
  switch (Field) {
    case MainField::Version: return "0";
    case MainField::Patient: return FPatient ? *FPatient : Plus ? "X X X X" : "";
    case MainField::Recording:
      if (FRecording) return *FRecording;
      if (!Plus) return "";
      return "Startdate " + TwoDigits(FDay) + "-" + MonthNames[FMonth - 1] + "-" + IntText(FYear) + " X X X";
    case MainField::StartDate: return TwoDigits(FDay) + "." + TwoDigits(FMonth) + "." + TwoDigits(FYear);
    case MainField::StartTime: return TwoDigits(FHour) + "." + TwoDigits(FMinute) + "." + TwoDigits(FSecond);
    case MainField::HeaderBytes: return IntText(HeaderSize());
    case MainField::Reserved:
      return FFormat == EdfFormat::EdfPlusC ? "EDF+C" : FFormat == EdfFormat::EdfPlusD ? "EDF+D" : "";
    case MainField::NumberOfRecords: return IntText(FRecordCount);
    case MainField::RecordDuration: return EdfNumberText(FRecordDuration, 8);
    case MainField::NumberOfSignals: return IntText(SignalCount());
  }
  return {};
}

double EdfBuilder::SampleTime(int Signal, int64_t Record, int Sample) const {
  int Samples = SamplesPerRecord(Signal);
  return RecordOnset(Record) + (Samples > 0 ? static_cast<double>(Sample) * (FRecordDuration / Samples) : 0.0);
}

// Computes the sample as it is laid out, before patches and truncation. The whole record is
// generated for one sample, so calling this in a loop over a long recording is slow.
int16_t EdfBuilder::DigitalSample(int Signal, int64_t Record, int Sample) const {
  const EdfSignal& S = this->Signal(Signal);
  int Samples = SamplesPerRecord(Signal);
  if (Record < 0 || Record >= FRecordCount || Sample < 0 || Sample >= Samples)
    throw std::out_of_range("EdfBuilder: no such sample");
  if (S.IsAnnotations()) {
    int AnnotationSignal = 0;
    // Turns the index among all signals into the index among annotation signals, the reverse of
    // AnnotationSignalIndex.
    for (int I = 0; I < Signal; ++I) AnnotationSignal += this->Signal(I).IsAnnotations() ? 1 : 0;
    std::string Bytes = AnnotationBytes(Record, AnnotationSignal);
    auto Low = static_cast<uint8_t>(Bytes[static_cast<size_t>(Sample) * 2]);
    auto High = static_cast<uint8_t>(Bytes[static_cast<size_t>(Sample) * 2 + 1]);
    return static_cast<int16_t>(static_cast<uint16_t>(Low | (High << 8)));
  }
  std::vector<int16_t> Values(static_cast<size_t>(Samples));
  std::vector<double> Scratch;
  S.FillRecord(Record, RecordOnset(Record), FRecordDuration, Samples, Values, Scratch);
  return Values[static_cast<size_t>(Sample)];
}

double EdfBuilder::PhysicalSample(int Signal, int64_t Record, int Sample) const {
  return this->Signal(Signal).ToPhysical(DigitalSample(Signal, Record, Sample));
}

std::string EdfBuilder::AnnotationBytes(int64_t Record, int AnnotationSignal) const {
  const Plan& P = CurrentPlan();
  if (AnnotationSignal < 0 || AnnotationSignal >= static_cast<int>(P.AnnotationSignals.size()) || Record < 0 ||
      Record >= FRecordCount)
    throw std::out_of_range("EdfBuilder: no such annotation block");
  return P.Block(*this, Record, AnnotationSignal);
}

std::string EdfBuilder::HeaderBytes() const {
  const Plan& P = CurrentPlan();
  std::string Header;
  Header.reserve(static_cast<size_t>(HeaderSize()));
  for (size_t F = 0; F < MainPlaces.size(); ++F)
    Header += FitField(FieldText(static_cast<MainField>(F)), MainPlaces[F].Width);
  for (size_t F = 0; F < SignalWidths.size(); ++F) {
    auto Field = static_cast<SignalField>(F);
    for (size_t I = 0; I < FSignals.size(); ++I) {
      const EdfSignal& S = FSignals[I];
      std::string Text =
          Field == SignalField::SamplesPerRecord && !S.HasRawField(Field) ? IntText(P.Samples[I]) : S.FieldText(Field);
      Header += FitField(std::move(Text), SignalWidths[F]);
    }
  }
  return Header;
}

// Sends the file in order through the sink: header, one record at a time, appended bytes. Only one
// record is held in memory, so the size of the recording does not matter here.
void EdfBuilder::Emit(const std::function<void(const char*, size_t)>& Out) const {
  const Plan& P = CurrentPlan();
  PatchingSink Sink(Out, FPatches, FTruncateAt);
  Sink.Write(HeaderBytes());

  size_t TotalSamples = 0;
  for (int N : P.Samples) TotalSamples += static_cast<size_t>(N);
  std::string Record(TotalSamples * 2, '\0');
  std::vector<int16_t> Values;
  std::vector<double> Scratch;
  for (int64_t R = 0; R < FRecordCount; ++R) {
    // Saves generating records that the sink would drop. The sink has reached its limit by then,
    // so the appended bytes written after the loop are dropped too.
    if (FTruncateAt && HeaderSize() + R * static_cast<int64_t>(Record.size()) >= *FTruncateAt) break;
    double Onset = RecordOnset(R);
    size_t Position = 0;
    int AnnotationSignal = 0;
    for (size_t I = 0; I < FSignals.size(); ++I) {
      auto Samples = static_cast<size_t>(P.Samples[I]);
      if (FSignals[I].IsAnnotations()) {
        // Block returns exactly two bytes per planned sample, which keeps this copy inside the
        // record buffer. The counter advances in signal order, matching the order in the plan.
        std::string Bytes = P.Block(*this, R, AnnotationSignal++);
        std::memcpy(Record.data() + Position, Bytes.data(), Bytes.size());
      } else {
        Values.resize(Samples);
        FSignals[I].FillRecord(R, Onset, FRecordDuration, P.Samples[I], Values, Scratch);
        for (size_t K = 0; K < Samples; ++K) {
          // Unsigned, so the shift brings in no sign bits: -2 is 0xFFFE and is stored as FE, FF.
          auto Value = static_cast<uint16_t>(Values[K]);
          Record[Position + 2 * K] = static_cast<char>(Value & 0xFF);
          Record[Position + 2 * K + 1] = static_cast<char>(Value >> 8);
        }
      }
      Position += Samples * 2;
    }
    Sink.Write(Record);
  }
  Sink.Write(FAppended);
}

std::string EdfBuilder::Bytes() const {
  std::string File;
  Emit([&File](const char* Data, size_t Count) { File.append(Data, Count); });
  return File;
}

void EdfBuilder::WriteTo(const std::string& Path) const {
  std::FILE* File = std::fopen(Path.c_str(), "wb");
  if (!File) throw std::runtime_error("EdfBuilder: cannot create " + Path + ": " + std::strerror(errno));
  // Stdio uses this buffer until fclose, so it must live longer than the open file.
  std::vector<char> Buffer(1 << 20);
  std::setvbuf(File, Buffer.data(), _IOFBF, Buffer.size());
  bool Failed = false;
  try {
    // After a failed write nothing more is written, but the remaining records are still generated;
    // the error is reported after closing.
    Emit([&](const char* Data, size_t Count) {
      if (!Failed && std::fwrite(Data, 1, Count, File) != Count) Failed = true;
    });
  } catch (...) {
    // Generators and the plan can throw. The file is closed before the exception goes on, and what
    // was written so far stays on disk.
    std::fclose(File);
    throw;
  }
  // Closing flushes the last buffered bytes, so a full disk may show up only here.
  if (std::fclose(File) != 0) Failed = true;
  if (Failed) throw std::runtime_error("EdfBuilder: writing " + Path + " failed");
}

}  // namespace quorvel::testsupport

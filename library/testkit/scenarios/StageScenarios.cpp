// Writes the stage values of a scenario sample by sample.
#include "testkit/scenarios/StageScenarios.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace quorvel::testsupport {

// Builds EDF test files in an EdfBuilder and writes them out. MakeStageRecording packs stage
// values into a sampled signal, and WriteStageScenario saves the result. The two scoring writers
// fill annotation signals instead, take the finished bytes from the builder and spoil them at one
// offset worked out from the header and record sizes. That edit has to come after Bytes(), as the
// builder itself lays out whole records.
EdfBuilder MakeStageRecording(const TStageScenario& Scenario) {
  // Checked before the record count is worked out, which divides by SamplesPerRecord.
  if (Scenario.SamplesPerRecord <= 0 || Scenario.RecordDuration <= 0)
    throw std::invalid_argument("stage scenario: bad record");
  const auto PerRecord = static_cast<size_t>(Scenario.SamplesPerRecord);
  // Rounds up, so a part-filled last record is kept: 5 stages at 2 per record give (5 + 1) / 2 = 3
  // records, the sixth sample being -1.
  const auto Records = static_cast<int64_t>((Scenario.Stages.size() + PerRecord - 1) / PerRecord);
  EdfBuilder B;
  B.Format(Scenario.EdfPlus ? EdfFormat::EdfPlusC : EdfFormat::Edf)
      .Start(Scenario.Year, Scenario.Month, Scenario.Day, Scenario.Hour, Scenario.Minute, Scenario.Second)
      .RecordDuration(Scenario.RecordDuration)
      .Records(std::max<int64_t>(Records, 1));
  // The builder is returned with the lambda inside it, so the lambda holds its own copy and not a
  // reference to Scenario, which may be gone by then.
  const std::vector<double> Stages = Scenario.Stages;
  B.AddSignal(EdfSignal(Scenario.Label)
                  .Dimension("")
                  .Physical(-100, 100)
                  .Digital(-100, 100)
                  .SamplesPerRecord(Scenario.SamplesPerRecord)
                  .Blocks([Stages](int64_t Record, double, double, std::span<double> Out) {
                    const auto First = static_cast<size_t>(Record) * Out.size();
                    for (size_t K = 0; K < Out.size(); ++K)
                      Out[K] = First + K < Stages.size() ? Stages[First + K] : -1.0;
                  }));
  if (Scenario.EdfPlus) B.AddAnnotationSignal();
  return B;
}

void WriteStageScenario(const TStageScenario& Scenario, const std::string& Path) {
  MakeStageRecording(Scenario).WriteTo(Path);
}

void WriteScoringWithALongFirstRecord(const std::string& Path, const std::string& Patient) {
  EdfBuilder B;
  B.Format(EdfFormat::EdfPlusC).Patient(Patient).Start(2024, 2, 3, 22, 0, 0).RecordDuration(30).Records(4);
  B.AddAnnotationSignal(20);
  // Built by count, because a "\0" literal would convert to an empty string.
  const std::string Zero(1, '\0');
  // The time-keeping list, then one that fills the record to its last byte, its closing byte left out.
  std::string First = "+0\x14\x14" + Zero + "+1\x14Lights off";
  // Pads with spaces up to the last byte, which takes the \x14. In a record of 40 bytes, the 18
  // bytes so far get 40 - 1 - 18 = 21 spaces. The text must stay shorter than the record, or the
  // unsigned subtraction wraps.
  First += std::string(static_cast<size_t>(B.SamplesPerRecord(0)) * 2 - 1 - First.size(), ' ') + "\x14";
  B.RawAnnotationBytes(0, 0, First);
  B.Annotate(30, "Sleep stage W", 30).Annotate(60, "Sleep stage 2", 30).Annotate(91, "Lights on");
  std::string Bytes = B.Bytes();
  // Goes in exactly where record 1 would begin, so the list's closing byte lies outside record 0.
  Bytes.insert(static_cast<size_t>(B.HeaderSize() + B.RecordSize()), Zero);
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out << Bytes;
  // Also catches a file that could not be opened, since the stream is then already in a failed
  // state.
  if (!Out.flush()) throw std::runtime_error("cannot write " + Path);
}

void WriteScoringWithADamagedRecord(const std::string& Path, const std::string& Stages, int64_t Damaged,
                                    const std::string& Patient) {
  const auto Epochs = static_cast<int64_t>(Stages.size());
  EdfBuilder B;
  B.Format(EdfFormat::EdfPlusC).Patient(Patient).Start(2024, 2, 3, 22, 0, 0).RecordDuration(30);
  B.Records(std::max<int64_t>(Epochs, 1)).AddAnnotationSignal(40);
  for (int64_t E = 0; E < Epochs; ++E)
    B.AnnotateInRecord(E, 30.0 * static_cast<double>(E), std::string("Sleep stage ") + Stages[static_cast<size_t>(E)],
                       30);
  std::string Bytes = B.Bytes();
  if (Damaged >= 0) {
    if (Damaged >= Epochs) throw std::invalid_argument("damaged record: no such record");
    const auto Start = static_cast<size_t>(B.HeaderSize() + Damaged * B.RecordSize());
    // The \x15 that leads in a duration tells the stage's onset from the record's time-keeping
    // one, which \x14 follows: for record 2 the search is for "+60\x15".
    const std::string Onset = "+" + std::to_string(30 * Damaged) + "\x15";
    const size_t At = Bytes.find(Onset, Start);
    // The search runs on to the end of the file, so a match beyond this record is refused too.
    if (At == std::string::npos || At >= Start + static_cast<size_t>(B.RecordSize()))
      throw std::runtime_error("damaged record: the stage's onset is not in its record");
    // One byte replaces another, so no offset in the file moves.
    Bytes[At] = 'x';
  }
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out << Bytes;
  if (!Out.flush()) throw std::runtime_error("cannot write " + Path);
}

}  // namespace quorvel::testsupport

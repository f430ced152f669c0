// The recordings and the protocol reader of the combination-signal tests.

#include "signals/CombiTestSupport.h"

#include <stdexcept>

namespace quorvel::combitest {

namespace {

// T counts from the file's own start, so FileOffset shifts it onto the time axis that all the
// files share. Wave stays below 240 + 2T, at most 320 by second 40, so the ±500 range never clips
// it.
tb::EdfSignal Uv(const std::string& Label, int SamplesPerRecord, double FileOffset, double Phase) {
  return tb::EdfSignal(Label)
      .Dimension("uV")
      .Physical(-500, 500)
      .Digital(-32768, 32767)
      .Transducer("AgAgCl electrode")
      .SamplesPerRecord(SamplesPerRecord)
      .Values([FileOffset, Phase](double T) { return Wave(T + FileOffset, Phase); });
}

}  // namespace

TThreeFiles::TThreeFiles() {
  // The order of the AddSignal calls fixes the signal indices. "Raw" does not follow Wave: its
  // equal physical limits give no scale, and its digital values ramp from -2500 to 2499, starting
  // over at sample 5000.
  A.Format(tb::EdfFormat::EdfPlusC)
      .Start(2024, 1, 1, 0, 0, 0)
      .RecordDuration(1)
      .Records(40)
      .AddSignal(Uv("EEG Fpz", 256, 0, 0))
      .AddSignal(Uv("EEG Cz", 256, 0, 1))
      .AddSignal(tb::EdfSignal("Effort").Dimension("%").Physical(0, 100).Digital(0, 10000).SamplesPerRecord(256).Values(
          [](double T) { return 50 + 0.2 * Wave(T, 2); }))
      .AddSignal(Uv("EMG", 200, 0, 3))
      .AddSignal(tb::EdfSignal("Raw").Physical(1, 1).SamplesPerRecord(256).DigitalValues(
          [](int64_t Index) { return static_cast<int>(Index % 5000) - 2500; }))
      .AddAnnotationSignal();
  // 512 samples per 2 s record make 256 Hz, and the file spans seconds 10 to 40, ending together
  // with A. The division by 1000 turns Wave's microvolts into the mV declared here.
  B.Format(tb::EdfFormat::Edf)
      .Start(2024, 1, 1, 0, 0, 10)
      .RecordDuration(2)
      .Records(15)
      .AddSignal(tb::EdfSignal("EEG Oz")
                     .Dimension("mV")
                     .Physical(-0.5, 0.5)
                     .Digital(-32768, 32767)
                     .Transducer("agagcl ELECTRODE")
                     .SamplesPerRecord(512)
                     .Values([](double T) { return Wave(T + 10, 4) / 1000; }));
  // The onsets leave gaps at 1.5 to 3, 4 to 5 and 5.5 to 7.25 s.
  C.Format(tb::EdfFormat::EdfPlusD)
      .Start(2024, 1, 1, 0, 0, 0)
      .RecordDuration(0.5)
      .RecordOnsets({0, 0.5, 1, 3, 3.5, 5, 7.25, 7.75, 8.25})
      .AddSignal(Uv("EEG Fpz", 128, 0, 5))
      .AddAnnotationSignal();
  const char* Names[] = {"a.edf", "b.edf", "c.edf"};
  for (int32_t File = 0; File < 3; ++File) {
    Builder(File).WriteTo(Dir.File(Names[File]));
    // The list index must equal File, because Builder(File) and FileOffset are looked up by the
    // same number.
    if (List.Add(Dir.File(Names[File]), false, true, false) != File)
      throw std::runtime_error(std::string("cannot open the test recording ") + Names[File]);
  }
}

// Index counts stored samples only, so gaps take up no indices: in file C, sample 384 is 384 / 128
// = record 3, position 0, at 3 s.
double TThreeFiles::SampleTime(int32_t File, int32_t Signal, int64_t Index) const {
  const tb::EdfBuilder& Bld = Builder(File);
  const int PerRecord = Bld.SamplesPerRecord(Signal);
  return FileOffset[static_cast<size_t>(File)] +
         Bld.SampleTime(Signal, Index / PerRecord, static_cast<int>(Index % PerRecord));
}

double TThreeFiles::Physical(int32_t File, int32_t Signal, int64_t Index) const {
  const tb::EdfBuilder& Bld = Builder(File);
  const int PerRecord = Bld.SamplesPerRecord(Signal);
  return Bld.PhysicalSample(Signal, Index / PerRecord, static_cast<int>(Index % PerRecord));
}

IHPDateTime TThreeFiles::At(long double T) { return THPDateTime::CreateDateSeconds(EncodeDate(2024, 1, 1), T); }

std::vector<TCombiRead> ReadArray(TCustomEDFCombiSignalArray& Array) {
  std::vector<TCombiRead> Reads(static_cast<size_t>(Array.Count()));
  std::vector<std::vector<int64_t>> Position(static_cast<size_t>(Array.Count()));
  std::vector<long double> RangeStart(static_cast<size_t>(Array.Count()));
  std::vector<int64_t> InRange(static_cast<size_t>(Array.Count()));
  const IHPDateTime Origin = TThreeFiles::At(0);
  for (int Guard = 0; Guard < 1000000; ++Guard) {
    for (int32_t I = 0; I < Array.Count(); ++I) {
      TCustomEDFCombiSignal& Signal = Array.Signals(I);
      auto* Samples = dynamic_cast<TEDFSamplesCombiSignal*>(&Signal);
      // Annotation combinations are skipped but keep an empty entry, so Reads has the same indices
      // as the array.
      if (Samples == nullptr) continue;
      const auto Index = static_cast<size_t>(I);
      // This must run before the samples are copied, since they already belong to the new range.
      if (Signal.Changed()) {
        Signal.ClearChanged();
        Position[Index] = Samples->FirstSample();
        RangeStart[Index] = Samples->WindowStart()->SecondsSince(Origin);
        InRange[Index] = 0;
        ++Reads[Index].Restarts;
      }
      Reads[Index].StepCounts.push_back(Samples->SampleCount());
      const long double Period = 1.0L / Samples->SampleFrequency();
      for (int64_t K = 0; K < Samples->SampleCount(); ++K) {
        // Time is the range start plus a count of periods, so rounding does not build up: at 256
        // Hz, sample 64 of a range starting at 3 s gets 3.25.
        Reads[Index].Samples.push_back(
            {Samples->Samples()[static_cast<size_t>(K)], Position[Index], RangeStart[Index] + InRange[Index] * Period});
        for (auto& P : Position[Index]) ++P;
        ++InRange[Index];
      }
    }
    // The state before the first step is recorded too, while nothing is collected after a step
    // that returns false.
    if (!Array.ReadNext()) return Reads;
  }
  throw std::runtime_error("the array never finished");
}

}  // namespace quorvel::combitest

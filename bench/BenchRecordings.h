// The long recordings that the reading benchmarks share, written once into the temporary
// folder and kept there between runs (they are regenerated when missing): a 24-hour night
// of 19 signals (about 600 MB) and a 24-hour recording with 100,000 annotations (about
// 380 MB). Both are EDF+C with 1-s data records and deterministic contents.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "edf-builder/EdfBuilder.h"

namespace quorvel::bench {

namespace tb = quorvel::testsupport;

inline constexpr int64_t kDayRecords = int64_t{24} * 3600;

// A cheap deterministic wave with some noise, per signal.
inline tb::EdfSignal WaveSignal(const char* Label, const char* Dimension, int Rate, int Seed) {
  return tb::EdfSignal(Label)
      .Dimension(Dimension)
      .Physical(-500, 500)
      .Digital(-32768, 32767)
      .SamplesPerRecord(Rate)
      .DigitalValues([Seed, Rate](int64_t K) {
        const int64_t Phase = (K * (7 + Seed)) % (Rate * 2 + 1);
        return static_cast<int>(Phase * 97 % 20001) - 10000 + static_cast<int>((K * 2654435761u) % 61);
      });
}

inline std::string TempPath(const std::string& Name) {
  return (std::filesystem::temp_directory_path() / Name).string();
}

// The 19 signals of the night and their rates (samples per 1-s record).
struct TNightSignal {
  const char* Label;
  const char* Dimension;
  int Rate;
};
inline constexpr TNightSignal kNightSignals[] = {
    {"EEG F3-M2", "uV", 256}, {"EEG F4-M1", "uV", 256}, {"EEG C3-M2", "uV", 256},      {"EEG C4-M1", "uV", 256},
    {"EEG O1-M2", "uV", 256}, {"EEG O2-M1", "uV", 256}, {"EOG E1-M2", "uV", 256},      {"EOG E2-M2", "uV", 256},
    {"EMG Chin", "uV", 256},  {"ECG", "mV", 256},       {"EMG Leg L", "uV", 256},      {"EMG Leg R", "uV", 256},
    {"Snore", "uV", 256},     {"Flow", "a.u.", 64},     {"Effort Thorax", "a.u.", 32}, {"Effort Abdomen", "a.u.", 32},
    {"Pleth", "a.u.", 16},    {"SpO2", "%", 1},         {"Position", "", 1},
};
inline constexpr int kNightSignalCount = 19;

// 24 hours of 19 signals (13 at 256 Hz) and a sleep stage every 30 s.
inline const std::string& Night24h() {
  static const std::string Path = [] {
    std::string P = TempPath("quorvel-bench-night-24h-19-signals.edf");
    if (!std::filesystem::exists(P)) {
      tb::EdfBuilder B;
      B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 1, 1, 20, 0, 0).RecordDuration(1).Records(kDayRecords);
      int Seed = 0;
      for (const TNightSignal& S : kNightSignals) B.AddSignal(WaveSignal(S.Label, S.Dimension, S.Rate, Seed++));
      B.AddAnnotationSignal();
      const char* Stages[] = {"Sleep stage W", "Sleep stage N1", "Sleep stage N2", "Sleep stage N3", "Sleep stage R"};
      for (int64_t Epoch = 0; Epoch < kDayRecords / 30; ++Epoch)
        B.Annotate(static_cast<double>(Epoch) * 30, Stages[(Epoch / 7) % 5], 30.0);
      B.WriteTo(P + ".part");
      std::filesystem::rename(P + ".part", P);
    }
    return P;
  }();
  return Path;
}

// 24 hours of 13 signals (8 at 256 Hz) with 100,000 scored events spread over the day.
inline const std::string& Day100kAnnotations() {
  static const std::string Path = [] {
    std::string P = TempPath("quorvel-bench-day-24h-100k-annotations.edf");
    if (!std::filesystem::exists(P)) {
      tb::EdfBuilder B;
      B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 1, 1, 20, 0, 0).RecordDuration(1).Records(kDayRecords);
      for (int I = 0; I < 13; ++I) {
        const TNightSignal& S = kNightSignals[I < 8 ? I : 13 + (I - 8)];
        B.AddSignal(WaveSignal(S.Label, S.Dimension, S.Rate, I));
      }
      B.AddAnnotationSignal();
      const char* Texts[] = {"Sleep stage W", "Sleep stage N2", "Obstructive apnea",
                             "Limb movement", "Desaturation",   "EEG arousal@@C3-A2"};
      constexpr int64_t Count = 100000;
      for (int64_t I = 0; I < Count; ++I) {
        const double Onset = static_cast<double>(I) * static_cast<double>(kDayRecords) / Count;
        if (I % 3 == 0) {
          B.Annotate(Onset, Texts[I % 6], 10.0 * static_cast<double>(I % 4 + 1));
        } else {
          B.Annotate(Onset, Texts[I % 6]);
        }
      }
      B.WriteTo(P + ".part");
      std::filesystem::rename(P + ".part", P);
    }
    return P;
  }();
  return Path;
}

}  // namespace quorvel::bench

// The demo night's layout, written as text: the demo data links nothing that writes layouts.
#include "tools/demo-data/DemoLayout.h"

#include <cmath>
#include <sstream>

namespace quorvel::demodata {

namespace {

std::string Escaped(const std::string& Text) {
  std::string Out;
  for (const char C : Text) {
    switch (C) {
      case '&': Out += "&amp;"; break;
      case '<': Out += "&lt;"; break;
      case '>': Out += "&gt;"; break;
      default: Out += C;
    }
  }
  return Out;
}

// The demo night starts on 14 March 2024 at 22:30:00 (see MakeDemoRecording).
constexpr int StartSeconds = 22 * 3600 + 30 * 60;
constexpr const char* Annotations = "0:(+15)";

std::string Start(int Offset) {
  const int Seconds = StartSeconds + Offset;
  const int Day = 14 + Seconds / 86400;
  std::ostringstream S;
  S << "<StartDateTime><Year>2024</Year><Month>3</Month><Day>" << Day << "</Day><Seconds>" << Seconds % 86400
    << "</Seconds></StartDateTime>";
  return S.str();
}

std::string NoBars() {
  return "<LinkedAnnotations><HeightPercentage>-1</HeightPercentage><OffsetPercentage>50</OffsetPercentage>"
         "<Duration>0</Duration><Orientation>1</Orientation><SignalList/></LinkedAnnotations>";
}

std::string Physical(double Height, const char* Label, int Signal, double Min, double Max, const char* Unit) {
  std::ostringstream S;
  S << "<Signal><HeightPercentage>" << Height << "</HeightPercentage><ScreenLabel>" << Label
    << "</ScreenLabel><PhysiMin>" << Min << "</PhysiMin><PhysiMax>" << Max << "</PhysiMax><PhysiDim>" << Unit
    << "</PhysiDim><Combination>0:(+" << Signal << ")</Combination><Filter/>" << NoBars() << "</Signal>";
  return S.str();
}

std::string Bar(const char* Filter, int Colour) {
  std::ostringstream S;
  S << "<Signal><BarColor>" << Colour << "</BarColor><TextColor>0</TextColor><BarOpacity>160</BarOpacity>"
    << "<ShowText>1</ShowText><Combination>" << Annotations << "</Combination><Filter>" << Filter
    << "</Filter></Signal>";
  return S.str();
}

}  // namespace

std::string DemoLayoutText(const std::string& EdfPath, double Seconds) {
  std::ostringstream S;
  S << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvel_Layout><OpenFileList><File><FileName>" << Escaped(EdfPath)
    << "</FileName></File></OpenFileList>"
    << "<CalibrationPanelWidthPercentage>12</CalibrationPanelWidthPercentage><ActiveTimeWindow>0</ActiveTimeWindow>"
    << "<TimeWindowLink>2</TimeWindowLink><TimeWindowList>";
  // A page early in the night with arousals and apneas. The events row stacks its four bars,
  // each a bar height of the row's height: together they must fit in it. The night scores every arousal
  // "EEG arousal" (a leg movement with one is scored "+Arousal" beside it, over the same span): the arousal
  // bar shows those. Filters match case-sensitively.
  S << "<TimeWindow><HeightPercentage>68</HeightPercentage>" << Start(3 * 3600) << "<Duration>30</Duration>"
    << "<ActiveSignal>0</ActiveSignal><SignalList>" << Physical(14, "EEG C3-A2", 0, -100, 100, "uV")
    << Physical(14, "EEG O2-A1", 2, -100, 100, "uV") << Physical(12, "EOG E1", 3, -150, 150, "uV")
    << Physical(12, "EOG E2", 4, -150, 150, "uV") << Physical(10, "EMG Chin", 5, -60, 60, "uV")
    << Physical(10, "ECG II", 6, -2, 2, "mV") << Physical(12, "Resp nasal flow", 9, -80, 80, "a.u.")
    << "<Signal><HeightPercentage>16</HeightPercentage><ScreenLabel>Events</ScreenLabel><DigiMin>0</DigiMin>"
    << "<DigiMax>0</DigiMax><LinkedAnnotations><HeightPercentage>22</HeightPercentage><OffsetPercentage>50"
    << "</OffsetPercentage><Duration>0</Duration><Orientation>1</Orientation><SignalList>"
    << Bar("EEG arousal", 16744448) << Bar("Obstructive apnea", 255) << Bar("Central apnea", 8388736)
    << Bar("Hypopnea", 65535) << "</SignalList></LinkedAnnotations></Signal></SignalList></TimeWindow>";
  // The whole night.
  S << "<TimeWindow><HeightPercentage>32</HeightPercentage>" << Start(0) << "<Duration>" << std::floor(Seconds)
    << "</Duration><ActiveSignal>0</ActiveSignal><SignalList>"
    << "<Signal><HeightPercentage>40</HeightPercentage><ScreenLabel>Hypnogram</ScreenLabel>"
    << "<ShowAsHypnogram>1</ShowAsHypnogram><DigiMin>0</DigiMin><DigiMax>9</DigiMax><LinkedAnnotations>"
    << "<HeightPercentage>12</HeightPercentage><OffsetPercentage>50</OffsetPercentage><Duration>0</Duration>"
    << "<Orientation>1</Orientation><SignalList>" << Bar("Sleep stage", 255)
    << "</SignalList></LinkedAnnotations></Signal>" << Physical(30, "SpO2", 12, 80, 100, "%")
    << Physical(30, "Position", 14, 0, 4, "") << "</SignalList></TimeWindow>";
  S << "</TimeWindowList></Quorvel_Layout>\n";
  return S.str();
}

}  // namespace quorvel::demodata

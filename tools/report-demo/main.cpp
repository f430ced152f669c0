// report-demo: the report dialog over the report variant of the demo night, opened as the main window's report
// command opens it: the report generator set up over the night (the scorer's name, the scoring mode, the files
// list, the annotation file, the overview folder), then the dialog (template folder, default template, the
// generator's report), shown modally; the default template chosen in it is printed when it changed.
//
// The night (report-night.edf, with overview/report-night_overview.edf) is written once into $QUORVEL_DEMO_DIR,
// else quorvel-demo in the temporary folder; the template folder ReportTemplates/ beside it gets the sleep-report
// template the program ships, so that a first look shows a working report. A mode opens more at the start:
//   preview   the preview of the default template over lights off - lights on, at page width
//   designer  the designer window on the default template
//   pdf       the save dialog of "Save as PDF" with its proposed file in the folder export/ beside the night
// A recording named after the mode is reported in place of the night (its own annotations as the scoring).
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "foundation/MessagePump.h"
#include "foundation/Prompter.h"
#include "platform/qt/QtMessagePump.h"
#include "platform/qt/QtPrompter.h"
#include "platform/report/FrmReportPreview.h"
#include "recording/files/EDFFilesList.h"
#include "tools/demo-data/DemoReport.h"
#include "viewer/reports/gui/dialogs/FrmReport.h"
#include "viewer/reports/gui/generator/QuorvelReportGenerator.h"

namespace {

namespace fs = std::filesystem;
using namespace quorvel;

constexpr const char* Usage = "usage: report-demo [preview|designer|pdf] [recording.edf]\n";
constexpr const char* TemplateName = "QuorvelSleepReport.fr3";

fs::path DemoFolder() {
  const char* Configured = std::getenv("QUORVEL_DEMO_DIR");
  return Configured != nullptr && *Configured != 0 ? fs::path(Configured)
                                                   : fs::path(QDir::tempPath().toStdString()) / "quorvel-demo";
}

// The report variant of the demo night and its overview recording, written under other names first so that an
// interrupted run leaves no half file behind.
fs::path ReportNight(const fs::path& Folder) {
  fs::path Path = Folder / "report-night.edf";
  const fs::path Overview = Folder / "overview" / "report-night_overview.edf";
  if (fs::exists(Path) && fs::exists(Overview)) return Path;
  fs::create_directories(Overview.parent_path());
  std::fprintf(stderr, "report-demo: writing the report variant of the demo night to %s\n", Path.string().c_str());
  auto Night = std::make_shared<const demodata::DemoNight>();
  demodata::MakeDemoOverviewRecording(Night).WriteTo(Overview.string() + ".part");
  fs::rename(Overview.string() + ".part", Overview);
  demodata::MakeDemoReportRecording(Night).WriteTo(Path.string() + ".part");
  fs::rename(Path.string() + ".part", Path);
  return Path;
}

// The template folder with the shipped template in it (copied from beside the program when it is missing).
fs::path TemplateFolder(const fs::path& Folder) {
  fs::path Templates = Folder / "ReportTemplates";
  fs::create_directories(Templates);
  const fs::path Shipped =
      fs::path(QCoreApplication::applicationDirPath().toStdString()) / "ReportTemplates" / TemplateName;
  if (!fs::exists(Templates / TemplateName) && fs::exists(Shipped)) fs::copy_file(Shipped, Templates / TemplateName);
  return Templates;
}

// The preview at page width: the zoom step whose page fills the window's width best, without a scroll bar.
int ShowPreviewAtPageWidth(QDialog& Dialog) {
  if (auto* Preview = dynamic_cast<TFrmReportPreview*>(&Dialog)) {
    Preview->resize(900, 980);
    Preview->CbZoom->setCurrentIndex(Preview->CbZoom->findData(100));
  }
  return Dialog.exec();
}

}  // namespace

int main(int argc, char** argv) {
  std::string Mode = argc > 1 ? argv[1] : "";
  if (Mode == "--help" || Mode == "-h") {
    std::printf("%s", Usage);
    return 0;
  }
  const auto IsMode = [](const std::string& Text) { return Text == "preview" || Text == "designer" || Text == "pdf"; };
  const auto IsRecording = [](const std::string& Text) {
    const std::string Extension = fs::path(Text).extension().string();
    return Extension == ".edf" || Extension == ".EDF" || Extension == ".rec" || Extension == ".REC";
  };
  std::string Recording;
  if (!Mode.empty() && !IsMode(Mode)) {
    Recording = Mode;
    Mode.clear();
  } else if (argc > 2) {
    Recording = argv[2];
  }
  if (argc > 3 || (argc > 2 && !IsMode(argv[1])) || (!Recording.empty() && !IsRecording(Recording))) {
    std::fprintf(stderr, "%s", Usage);
    return 2;
  }
  QApplication App(argc, argv);
  TQtPrompter Prompter;
  SetPrompter(&Prompter);
  TQtMessagePump Pump;
  SetMessagePump(&Pump);
  int Result = 0;
  try {
    const fs::path Folder = DemoFolder();
    const fs::path Night = Recording.empty() ? ReportNight(Folder) : fs::path(Recording);
    const fs::path Templates = TemplateFolder(Folder);
    const std::string Default = (Templates / TemplateName).string();
    TEDFFilesList Files;
    if (Files.Add(Night.string(), false, true, false) != 0) throw std::runtime_error("cannot open " + Night.string());
    {
      TQuorvelReportGenerator Generator;
      Generator.SetUp(&Files, Files.Files(0), {"Demo Scorer", 0}, (Folder / "overview").string());
      Generator.Report().ShowModal = ShowPreviewAtPageWidth;

      TFrmReport Form;
      Form.SetTemplateFolder(Templates.string());
      Form.SetDefaultTemplate(Default);
      Form.SetReporter(&Generator.Report());
      if (Mode == "preview") QTimer::singleShot(300, &Form, [&Form] { Form.BtnPreview->click(); });
      if (Mode == "designer") QTimer::singleShot(300, &Form, [&Form] { Form.BtnEdit->click(); });
      fs::create_directories(Folder / "export");
      Form.SetPdfFolder((Folder / "export").string());
      Form.SetRecordingName(Night.stem().string());
      if (Mode == "pdf") QTimer::singleShot(300, &Form, [&Form] { Form.BtnSavePDF->click(); });
      Form.exec();
      if (Form.GetDefaultTemplate() != Default)
        std::printf("default template: %s\n", Form.GetDefaultTemplate().c_str());
    }
    Files.Clear();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "report-demo: %s\n", E.what());
    MessageDlg(E.what(), TMsgDlgType::mtError, mbOK, "report-demo");
    Result = 1;
  }
  SetMessagePump(nullptr);
  SetPrompter(nullptr);
  return Result;
}

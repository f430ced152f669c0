// The neuro loop gain controller and its error report.
#include "viewer/analyses/dialogs/nlg/NeuroLoopGainController.h"

#include <QCoreApplication>
#include <QLineEdit>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "foundation/Locale.h"
#include "foundation/ConsoleProcess.h"
#include "foundation/FileWriter.h"
#include "foundation/MessagePump.h"
#include "foundation/NumberFormat.h"
#include "foundation/Prompter.h"
#include "viewer/analyses/dialogs/nlg/FrmShowSSSUhistogramPiB.h"

namespace quorvel {

namespace {

// Runs the neuro loop gain analysis for the program and sees to what surrounds a run: the check
// for an existing output file, the error report and the histogram window. One controller sits in a
// static pointer, made on demand by NeuroLoopGainController and released before the application
// ends. The controller owns its analysis and passes the analysis's change and progress events on
// through its own lists. A failed Run ends in Report, which ShowHistogram also uses for an image
// that could not be saved.
std::unique_ptr<TNeuroLoopGainGUIController>& ControllerInstance() {
  static std::unique_ptr<TNeuroLoopGainGUIController> Instance;
  return Instance;
}

// Only the last extension is replaced, and the folder stays: "out/night.1.edf" with ".log" gives
// "out/night.1.log".
std::string NlgWithExtension(const std::string& Name, const char* Extension) {
  return std::filesystem::path(Name).replace_extension(Extension).string();
}

}  // namespace

TCustomNeuroLoopGainController::TCustomNeuroLoopGainController()
    : FAnalysis(std::make_unique<TNeuroLoopGainAnalysis>()) {
  // Capturing this is sound because the analysis belongs to this controller, which cannot be
  // copied.
  FAnalysis->OnChange.Add([this](TCustomMCAnalysis& Sender) { OnChange.Call(Sender); });
  FAnalysis->OnProgress.Add([this](const std::string& Text, double Percent) { OnProgress.Call(Text, Percent); });
}

TCustomNeuroLoopGainController::~TCustomNeuroLoopGainController() = default;

void TCustomNeuroLoopGainController::ResetAnalysis() {
  FAnalysis->BeginUpdate();
  FAnalysis->Clear();
  FAnalysis->EndUpdate();
}

bool TCustomNeuroLoopGainController::Run(const IHPDateTime& Start, const IHPDateTime& End) {
  bool Ok = false;
  std::error_code Error;
  if (!std::filesystem::exists(FAnalysis->OutputFileName(), Error) || FAnalysis->Overwrite()) {
    // A handler set by the caller is kept; the histogram window is only the fallback, and a
    // console process gets none.
    if (!IsConsoleProcess() && (PrintHistogram || SaveHistogram) && !FAnalysis->OnHistogram)
      FAnalysis->OnHistogram = [this](TCustomMCAnalysis& Sender, const THistogramInfo& Info) {
        ShowHistogram(Sender, Info);
      };
    Ok = FAnalysis->Run(Start, End);
  } else {
    // Cleared first, so that errors of an earlier run are not reported with this one.
    FAnalysis->Errors.Clear();
    FAnalysis->Errors.Add("Outputfile already exists.");
  }
  if (!Ok) ReportErrors();
  return Ok;
}

void TCustomNeuroLoopGainController::ReportErrors() { Report(FAnalysis->Errors.GetText()); }

void TCustomNeuroLoopGainController::Report(std::string Text) {
  if (LogErrorsToFile) {
    // Appended under the lock every appending writer takes: the earlier lines stay as they are. A log that
    // cannot be written is said with the errors.
    TAppendFile Log(NlgWithExtension(FAnalysis->OutputFileName(), ".log"), ChosenNameOptions());
    std::string Earlier;
    if (Log.IsOpen() && Log.Lock() && Log.ReadAll(Earlier)) {
      // The earlier text is read to see whether its last line was ended. After "abc" the text "x"
      // is appended as CR LF, "x", CR LF; after a complete line the leading CR LF is left out.
      std::string Lines = (!Earlier.empty() && Earlier.back() != '\n' ? "\r\n" : "") + Text;
      if (Text.empty() || Text.back() != '\n') Lines += "\r\n";
      if (Log.Append(Lines)) return;
    }
    Text += (Text.empty() || Text.back() == '\n' ? "" : "\r\n") + Log.Error() + "\r\n";
  }
  if (IsConsoleProcess()) {
    std::fputs(("Analysis error:\r\n\r\n" + Text).c_str(), stdout);
    std::fflush(stdout);
  } else {
    Prompter().MessageDlg({TMsgDlgType::mtError, "Error", "Analysis error:\r\n\r\n" + Text, mbOK, 0});
  }
}

void TCustomNeuroLoopGainController::ShowHistogram(TCustomMCAnalysis&, const THistogramInfo& Info) {
  auto* Window = new TFrmShowSSSUhistogramPiB(nullptr);
  // The window is deleted by hand below, so closing it must not delete it as well.
  Window->setAttribute(Qt::WA_DeleteOnClose, false);
  Window->ShowInfo(Info);
  Window->show();
  ProcessMessages();
  if (PrintHistogram) Window->PrintToDefaultPrinter();
  std::string Error;
  const bool Saved = !SaveHistogram || Window->SaveImage(NlgWithExtension(FAnalysis->OutputFileName(), ".bmp"), Error);
  Window->close();
  // Deleted before any report, which may wait for the user in a message box.
  delete Window;
  // The analysis goes on: its own output is not the image.
  if (!Saved) Report(Error);
}

void TCustomNeuroLoopGainController::ShowValue(QLineEdit* Edit, double Value) {
  if (std::isnan(Value))
    Edit->setText(QString());
  else
    Edit->setText(QString::fromStdString(FloatToStrF(Value, TFloatFormat::ffGeneral, 15, 0, EnglishFormatSettings())));
}

// The order of Edits decides which box wins. A NaN value counts as empty here, since ShowValue
// leaves its box blank; with no empty box the focus stays where it is.
void TCustomNeuroLoopGainController::FocusFirstEmpty(const std::vector<QLineEdit*>& Edits) {
  for (QLineEdit* Edit : Edits)
    if (Edit->text().isEmpty()) {
      Edit->setFocus();
      return;
    }
}

TNeuroLoopGainGUIController& NeuroLoopGainController() {
  auto& Instance = ControllerInstance();
  if (!Instance) {
    Instance = std::make_unique<TNeuroLoopGainGUIController>();
    // Without an application object nothing is connected, and the controller lives until it is
    // freed by hand or the static is destroyed. A reference obtained earlier is invalid after the
    // controller is freed; the next call makes a new one.
    if (QCoreApplication* App = QCoreApplication::instance())
      QObject::connect(App, &QCoreApplication::aboutToQuit, App, [] { FreeNeuroLoopGainController(); });
  }
  return *Instance;
}

void FreeNeuroLoopGainController() { ControllerInstance().reset(); }

}  // namespace quorvel

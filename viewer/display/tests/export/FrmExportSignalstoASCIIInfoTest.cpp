// The text export's dialog (the Export button's rule, the overwrite question, the remembered
// choices) and the container's command around it: the sources it hands over, the box that
// lists the files and the reason of a failure.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ExportTestSupport.h"
#include "foundation/FileStream.h"
#include "foundation/Prompter.h"
#include "viewer/display/dialogs/FrameTreeViewSelectSignals.h"
#include "viewer/display/export/FrmExportSignalstoASCIIInfo.h"

namespace quorvel::test {
namespace {

std::string AsciiDialogBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// The screen with its dialogs run by the test.
class TAsciiDialogScreen : public TQVEDFPanelXMLLayoutContainer {
 public:
  std::function<int(QDialog&)> OnDialog;

 protected:
  int ExecuteDialog(QDialog& Dialog) override { return OnDialog ? OnDialog(Dialog) : QDialog::Rejected; }
};

// A shown screen over one recording of 4 s: "EEG" uV at 4 Hz and "Resp" at 2 Hz in two rows,
// an annotation row; the window shows 1 s .. 3 s.
struct TAsciiScreen {
  testsupport::TTempFolder Folder;
  TScopedUserFormatSettings Settings{EnglishFormatSettings()};
  TEDFFilesList Files;
  TScopedExportPump Pump{[] {}};
  std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
  TAsciiDialogScreen* C = new TAsciiDialogScreen;

  TAsciiScreen() {
    ResetASCIIExportFormSettings();
    Host->resize(1000, 700);
    C->SetParent(Host.get());
    C->setGeometry(0, 0, 1000, 700);
    C->SetFilesList(&Files);
    Host->show();
    QApplication::processEvents();
    tb::EdfBuilder B = ExportRecording(tb::EdfFormat::EdfPlusC, 4);
    B.AddSignal(tb::EdfSignal("EEG").Dimension("uV").SamplesPerRecord(4).Values([](double T) { return T; }));
    B.AddSignal(tb::EdfSignal("Resp").SamplesPerRecord(2).Values([](double T) { return 10 * T; }));
    B.AddAnnotationSignal();
    B.WriteTo(Folder / "night.edf");
    Files.Add(Folder / "night.edf", false, true, false);
    C->NewTimeWindow(true);
    C->AddSignal(0, "0:(+0)", -1, 0);
    C->AddSignal(0, "0:(+1)", -1, 0);
    C->AddSignal(0, "0:(+2)", -1, 0);
    C->SetWindowPeriodNoSync(0, ExportNight(1), ExportNight(3));
    C->SetActiveTimeWindow(0);
  }
  ~TAsciiScreen() {
    Host.reset();
    Files.Clear();
    ResetASCIIExportFormSettings();
  }
  TAsciiScreen(const TAsciiScreen&) = delete;
  TAsciiScreen& operator=(const TAsciiScreen&) = delete;
  TEDFCalibrationLinksList& Rows() const { return *C->GetCalibrationLinks(0); }
};

TEST(FrmExportSignalstoASCIIInfoTest, ExportIsEnabledWithASelectionSeparatorsAndAName) {
  TAsciiScreen S;
  TfrmExportSignalstoASCIIInfo D(nullptr, QLocale(QLocale::German));
  D.SetCalibrationLinks(&S.Rows());
  // Sampled rows only, without their sources; the system's decimal separator is chosen.
  EXPECT_EQ(D.Frame->ListedCount(), 2);
  EXPECT_EQ(D.cbDecimalSeparator->currentText().toStdString(), ",");
  EXPECT_EQ(D.GetDecimalSeparator(), ',');
  struct TCase {
    const char* Name;
    bool Select;
    const char* Field;
    const char* Decimal;
    const char* File;
    bool Enabled;
    char FieldChar;
  };
  const std::string Target = S.Folder / "out.txt";
  const TCase Cases[] = {
      {"complete", true, ";", ".", Target.c_str(), true, ';'},
      {"nothing selected", false, ";", ".", Target.c_str(), false, ';'},
      {"tab in any case", true, " tAb ", ".", Target.c_str(), true, '\t'},
      {"two characters", true, ";;", ".", Target.c_str(), false, '\0'},
      {"no field separator", true, "", ".", Target.c_str(), false, '\0'},
      {"no decimal separator", true, ";", "", Target.c_str(), false, ';'},
      {"no file name", true, ";", ".", "   ", false, ';'},
      {"a name that cannot be made", true, ";", ".", "", false, ';'},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    D.Frame->ClearSelection();
    if (C.Select) D.Frame->SelectRow(S.Rows().GetItem(0));
    D.cbFieldSeparator->setCurrentText(C.Field);
    D.cbDecimalSeparator->setCurrentText(C.Decimal);
    D.edtFilename->setText(C.File);
    EXPECT_EQ(D.btnExport->isEnabled(), C.Enabled);
    EXPECT_EQ(D.GetFieldSeparator(), C.FieldChar);
  }
}

TEST(FrmExportSignalstoASCIIInfoTest, AnExistingFileIsOverwrittenOnlyWhenTheUserAgrees) {
  TAsciiScreen S;
  const std::string Target = S.Folder / "out.txt";
  { std::ofstream(Target) << "old"; }
  TScriptedPrompter Prompter;
  const TScopedPrompter Scoped(Prompter);
  Prompter.Answers = {mrNo, mrYes};
  TfrmExportSignalstoASCIIInfo D;
  D.SetCalibrationLinks(&S.Rows());
  D.Frame->SelectRow(S.Rows().GetItem(1));
  D.edtFilename->setText(QString::fromStdString("  " + Target + " "));
  D.cbFieldSeparator->setCurrentText("TAB");
  D.cbDecimalSeparator->setCurrentText(",");
  D.rbWholeRecording->setChecked(true);
  D.cbApplyScreenFilters->setChecked(false);
  D.btnExportClick();
  EXPECT_EQ(D.result(), QDialog::Rejected);
  EXPECT_EQ(ASCIIExportFormSettings(), nullptr);
  D.btnExportClick();
  EXPECT_EQ(D.result(), QDialog::Accepted);
  ASSERT_EQ(Prompter.Prompts.size(), 2U);
  EXPECT_EQ(Prompter.Prompts[0].Caption, "Output file already exists");
  EXPECT_EQ(Prompter.Prompts[0].Text, "Do you want to overwrite the existing output file?\r\n\r\n" + Target);
  EXPECT_EQ(Prompter.Prompts[0].Buttons, mbYesNo);
  EXPECT_EQ(Prompter.Prompts[0].DefaultButton, mbNo);
  EXPECT_EQ(D.GetFileName(), Target);
  // The next dialog starts from these choices.
  TfrmExportSignalstoASCIIInfo Next(nullptr, QLocale(QLocale::English));
  EXPECT_EQ(Next.edtFilename->text().toStdString(), "  " + Target + " ");
  EXPECT_EQ(Next.GetFieldSeparator(), '\t');
  EXPECT_EQ(Next.GetDecimalSeparator(), ',');
  EXPECT_TRUE(Next.GetWholeRecording());
  EXPECT_FALSE(Next.rbCurrentScreenTime->isChecked());
  EXPECT_FALSE(Next.GetApplyScreenFilters());
}

TEST(FrmExportSignalstoASCIIInfoTest, TheCommandExportsTheWindowAndListsTheFiles) {
  TAsciiScreen S;
  const std::string Target = S.Folder / "out.txt";
  S.Rows().GetItem(0)->GetCalibration()->SetLabel("EEG;Fz");
  TScriptedPrompter Prompter;
  const TScopedPrompter Scoped(Prompter);
  Prompter.Answers = {mrOk};
  S.C->OnDialog = [&](QDialog& Dialog) {
    auto& D = dynamic_cast<TfrmExportSignalstoASCIIInfo&>(Dialog);
    D.Frame->SelectRow(S.Rows().GetItem(0));
    D.Frame->SelectRow(S.Rows().GetItem(1));
    D.edtFilename->setText(QString::fromStdString(Target));
    D.cbFieldSeparator->setCurrentText(";");
    D.cbDecimalSeparator->setCurrentText(".");
    D.btnExportClick();
    return D.result();
  };
  ASSERT_TRUE(S.C->ExportToASCII()) << S.C->LastASCIIExportError();
  // Two frequencies of one file: the file index leaves the names; the window's 2 s only.
  const std::string Eeg = S.Folder / "out_4Hz.txt";
  const std::string Resp = S.Folder / "out_2Hz.txt";
  ASSERT_EQ(Prompter.Prompts.size(), 1U);
  EXPECT_EQ(Prompter.Prompts[0].Caption, "ASCII export successful");
  EXPECT_EQ(Prompter.Prompts[0].Text,
            "Signal(s) is/are successfully exported to the following file(s):\r\n\r\n" + Eeg + "\r\n" + Resp + "\r\n");
  std::ifstream In(Eeg, std::ios::binary);
  std::string Header, First;
  std::getline(In, Header);
  std::getline(In, First);
  EXPECT_EQ(Header, "Date;HH;MM;SS;EEG_Fz[uV]\r");
  EXPECT_EQ(First.substr(0, 20), "2024/01/01;22;0;1;1\r");
  EXPECT_FALSE(S.C->IsBusy());

  // A disk that refuses the data (the user lets the first outputs be replaced): false, with the file and the
  // reason for the main window.
  Prompter.Answers = {mrYes};
  SetDiskHook([](const TDiskCall& Call) -> int64_t {
    if (Call.Operation == TDiskOperation::Write) {
      errno = EACCES;
      return -1;
    }
    return PerformDiskCall(Call);
  });
  const bool Done = S.C->ExportToASCII();
  SetDiskHook(nullptr);
  EXPECT_FALSE(Done);
  EXPECT_NE(S.C->LastASCIIExportError().find((S.Folder / "out_4Hz.txt") + "\": "), std::string::npos)
      << S.C->LastASCIIExportError();
  EXPECT_EQ(Prompter.Prompts.size(), 2U);

  // Cancelling is a success with nothing written.
  S.C->OnDialog = [](QDialog&) { return static_cast<int>(QDialog::Rejected); };
  EXPECT_TRUE(S.C->ExportToASCII());
}

// Every file the export writes (the outputs' final names, the only names it writes) is asked about in one question
// before anything is written; a name that is an open recording, also through a link, is
// refused in the dialog.
TEST(FrmExportSignalstoASCIIInfoTest, OneQuestionNamesEveryFileTheExportWouldReplace) {
  struct TCase {
    const char* Name;
    // Files made beforehand: "name" holds the user's notes, "link:name" links to the open recording, "open:name"
    // is a second open recording.
    std::vector<std::string> Before;
    // 1: the EEG row alone (one output, the target itself); 2: both rows (out_4Hz.txt and out_2Hz.txt).
    int Rows;
    TModalResult Answer;
    // The files the question names, in order; empty: no question.
    std::vector<std::string> Named;
    // The name the dialog refuses; empty: none.
    std::string Refused;
  };
  const std::vector<TCase> Cases = {
      {"two final names, No", {"out_4Hz.txt", "out_2Hz.txt"}, 2, mrNo, {"out_4Hz.txt", "out_2Hz.txt"}, ""},
      {"two final names, Yes", {"out_4Hz.txt", "out_2Hz.txt"}, 2, mrYes, {"out_4Hz.txt", "out_2Hz.txt"}, ""},
      // The outputs of one open file are written at their final names only: the name with the file index is the
      // user's.
      {"a name with the file index", {"out_0_2Hz.txt"}, 2, mrNo, {}, ""},
      {"the name with the file index of the only output", {"out_0.txt"}, 1, mrNo, {}, ""},
      {"the typed name, which two outputs do not take", {"out.txt"}, 2, mrNo, {}, ""},
      {"the typed name taken by the only output, No", {"out.txt"}, 1, mrNo, {"out.txt"}, ""},
      {"a final name links to the open recording", {"link:out_2Hz.txt"}, 2, mrNo, {}, "out_2Hz.txt"},
      {"a final name is another open recording", {"open:out_4Hz.txt"}, 2, mrNo, {}, "out_4Hz.txt"},
  };
  const std::string Notes = "the user's notes";
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TAsciiScreen S;
    const std::string Night = S.Folder / "night.edf";
    const std::string NightBytes = AsciiDialogBytes(Night);
    std::map<std::string, std::string> Kept{{"night.edf", NightBytes}};
    for (const std::string& Entry : C.Before) {
      const size_t Colon = Entry.find(':');
      const std::string File = Entry.substr(Colon == std::string::npos ? 0 : Colon + 1);
      if (Entry.rfind("link:", 0) == 0) {
        std::filesystem::create_symlink(Night, S.Folder / File);
        Kept[File] = NightBytes;
      } else if (Entry.rfind("open:", 0) == 0) {
        std::filesystem::copy_file(Night, S.Folder / File);
        ASSERT_GE(S.Files.Add(S.Folder / File, false, true, false), 0);
        Kept[File] = NightBytes;
      } else {
        std::ofstream(S.Folder / File) << Notes;
        Kept[File] = Notes;
      }
    }
    const std::vector<std::string> Outputs =
        C.Rows == 1 ? std::vector<std::string>{"out.txt"} : std::vector<std::string>{"out_4Hz.txt", "out_2Hz.txt"};
    const bool Writes = C.Refused.empty() && (C.Named.empty() || C.Answer == mrYes);
    TScriptedPrompter Prompter;
    const TScopedPrompter Scoped(Prompter);
    if (!C.Named.empty()) Prompter.Answers.push_back(C.Answer);
    Prompter.Answers.push_back(mrOk);
    S.C->OnDialog = [&](QDialog& Dialog) {
      auto& D = dynamic_cast<TfrmExportSignalstoASCIIInfo&>(Dialog);
      for (int Row = 0; Row < C.Rows; ++Row) D.Frame->SelectRow(S.Rows().GetItem(Row));
      D.edtFilename->setText(QString::fromStdString(S.Folder / "out.txt"));
      D.cbFieldSeparator->setCurrentText(";");
      D.cbDecimalSeparator->setCurrentText(".");
      D.btnExportClick();
      return D.result();
    };
    ASSERT_TRUE(S.C->ExportToASCII()) << S.C->LastASCIIExportError();

    ASSERT_FALSE(Prompter.Prompts.empty());
    const TPrompt& First = Prompter.Prompts.front();
    if (!C.Refused.empty()) {
      EXPECT_EQ(First.Caption, "Invalid file name");
      EXPECT_EQ(First.Text, "The export cannot be saved as " + (S.Folder / C.Refused) +
                                ": that file is open in Quorvel.\r\n\r\nPlease choose another name.");
    } else if (!C.Named.empty()) {
      std::string Text = C.Named.size() == 1 ? "Do you want to overwrite the existing output file?\r\n"
                                             : "Do you want to overwrite the existing output files?\r\n";
      for (const std::string& File : C.Named) Text += "\r\n" + (S.Folder / File);
      EXPECT_EQ(First.Caption, "Output file already exists");
      EXPECT_EQ(First.Text, Text);
      EXPECT_EQ(First.DefaultButton, mbNo);
    }
    EXPECT_EQ(Prompter.Prompts.size(),
              (C.Named.empty() ? 0U : 1U) + (C.Refused.empty() ? 0U : 1U) + (Writes ? 1U : 0U));
    // What is on disk: the files the export did not write as they were, and its outputs when it wrote.
    std::map<std::string, std::string> Expected;
    for (const auto& [File, Bytes] : Kept)
      if (!Writes || std::find(C.Named.begin(), C.Named.end(), File) == C.Named.end()) Expected[File] = Bytes;
    std::map<std::string, std::string> OnDisk;
    for (const auto& Entry : std::filesystem::directory_iterator(S.Folder.Path())) {
      const std::string File = Entry.path().filename().string();
      const std::string Bytes = AsciiDialogBytes(Entry.path().string());
      if (Writes && std::find(Outputs.begin(), Outputs.end(), File) != Outputs.end()) {
        EXPECT_EQ(Bytes.substr(0, 14), "Date;HH;MM;SS;") << File;
        continue;
      }
      OnDisk[File] = Bytes;
    }
    EXPECT_EQ(OnDisk, Expected);
    for (const std::string& File : Outputs) EXPECT_TRUE(!Writes || std::filesystem::exists(S.Folder / File)) << File;
  }
}

}  // namespace
}  // namespace quorvel::test

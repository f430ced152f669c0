// The report dialogs' test night: a recording with annotations (and optionally a recording an hour earlier,
// as the overview recordings are), a template folder and a reporter whose XML report generator stands in for
// the program's report generator (a module that records its runs and writes answers, and the
// excluded-annotations module that lists the annotations).
#pragma once

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "edf-builder/EdfBuilder.h"
#include "framework/TestModule.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/TempFolder.h"
#include "viewer/reports/gui/dialogs/FrmReport.h"
#include "viewer/reports/gui/reporter/EDFplusAnalysisReporter_FastReport.h"
#include "viewer/reports/info/ExcludedAnnotationsModule.h"

namespace quorvel::reportstest {

// 2024-01-01 22:00:00 in whole seconds since 1899-12-30.
inline constexpr int64_t NightStart = int64_t{45292} * 86400 + int64_t{22} * 3600;

inline const char* const TemplateText = R"(<?xml version="1.0" encoding="UTF-8"?>
<QVReport version="1">
  <DataPage name="Data"/>
  <Page name="Page1" width="400" height="300" leftMargin="20" topMargin="20" rightMargin="20" bottomMargin="20">
    <Band kind="ReportTitle" name="Title" height="20">
      <Memo name="M" width="360" height="18" text="[&lt;Patient&gt;] [IIF(IsReportModeCompact, 'compact', 'full')] [&lt;Seconds&gt;] s"/>
    </Band>
  </Page>
</QVReport>
)";

inline void WriteText(const std::string& FileName, const std::string& Text) {
  std::ofstream File(FileName, std::ios::binary);
  File << Text;
}

// A recording of two hours from 22:00 (its data records may start a fraction later), an optional second
// recording an hour earlier (as the overview recordings are), and a reporter over them. Notes are
// (onset, duration, text) from the recording's start.
struct TReportNight {
  struct TNote {
    double Onset;
    double Duration;
    std::string Text;
  };

  explicit TReportNight(const std::vector<TNote>& Notes, double Fraction = 0, bool EarlierRecording = false) {
    testsupport::EdfBuilder B;
    B.Format(testsupport::EdfFormat::EdfPlusC).Start(2024, 1, 1, 22, 0, 0).RecordDuration(30);
    std::vector<double> Onsets;
    for (int R = 0; R < 240; ++R) Onsets.push_back(Fraction + 30.0 * R);
    B.RecordOnsets(Onsets);
    B.AddSignal(testsupport::EdfSignal("EEG").SamplesPerRecord(1));
    B.AddAnnotationSignal(120);
    for (const TNote& Note : Notes) B.Annotate(Note.Onset, Note.Text, Note.Duration);
    B.WriteTo(Tmp / "night.edf");
    EXPECT_EQ(Files.Add(Tmp / "night.edf", false, true, false), 0);
    if (EarlierRecording) {
      testsupport::EdfBuilder Early;
      Early.Format(testsupport::EdfFormat::EdfPlusC).Start(2024, 1, 1, 21, 0, 0).RecordDuration(30).Records(10);
      Early.AddSignal(testsupport::EdfSignal("EEG").SamplesPerRecord(1));
      Early.AddAnnotationSignal(40);
      Early.WriteTo(Tmp / "night_overview.edf");
      EXPECT_EQ(Files.Add(Tmp / "night_overview.edf", false, true, false), 1);
    }
    auto* Generator = new TCustomEDFplusAnalysisXMLReportGenerator;
    Generator->SetFilesList(&Files);
    Generator->SetEDFFile(Files.Files(0));
    auto& Answers = *static_cast<TTestModule*>(Generator->ModuleList().Add(std::make_unique<TTestModule>("A", &Runs)));
    Answers.Write = [](TTestModule& M) {
      TXMLNode Report = M.FindOrAddCategory("Report");
      M.SetStringAnswer(Report, "20240101_Patient", "Doe");
      M.SetAnswer(Report, "Seconds", std::to_string(static_cast<int64_t>(M.PeriodEnd() - M.PeriodStart())), "integer");
    };
    auto* Excluded = static_cast<TExcludedAnnotationsModule*>(
        Generator->ModuleList().Add(std::make_unique<TExcludedAnnotationsModule>(&Generator->ModuleList())));
    Excluded->SetWholeRecording(true);
    Reporter = std::make_unique<TEDFplusAnalysisReporter_FastReport>(Generator);
    Reporter->ShowModal = [this](QDialog&) {
      ++Previews;
      BusyDuringPreview = !Form->BtnPreview->isEnabled() && !Form->BtnClose->isEnabled();
      return 0;
    };
    Reporter->PrintFunction = [this](const TPreparedReport& Prepared, std::string&) {
      Printed = Prepared.Dump();
      return true;
    };
    Templates = Tmp.MakeFolder("templates");
  }

  // The dialog as the main window opens it.
  TFrmReport& Open(const std::string& Default = "") {
    Form = std::make_unique<TFrmReport>();
    Form->SetTemplateFolder(Templates);
    Form->SetDefaultTemplate(Default);
    Form->SetReporter(Reporter.get());
    Form->ShowDesigner = [this](TEDFplusAnalysisReporter_FastReport& Shown) {
      DesignedFile = Shown.Report().FileName();
      ++Designs;
    };
    return *Form;
  }
  std::string AddTemplate(const std::string& Name, const std::string& Text = TemplateText) {
    WriteText(Templates + "/" + Name, Text);
    return Templates + "/" + Name;
  }
  void Select(const std::string& Base) {
    for (int Row = 0; Row < Form->LBAvailableTemplates->count(); ++Row) {
      Form->LBAvailableTemplates->item(Row)->setSelected(Form->LBAvailableTemplates->item(Row)->text().toStdString() ==
                                                         Base);
    }
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> Result;
    for (int Row = 0; Row < Form->LBAvailableTemplates->count(); ++Row)
      Result.push_back(Form->LBAvailableTemplates->item(Row)->text().toStdString());
    return Result;
  }
  // The buttons' states, in a fixed order: preview, print, PDF, new, edit, set as default.
  std::string Buttons() const {
    std::string Result;
    for (const QPushButton* Button :
         {Form->BtnPreview, Form->BtnPrint, Form->BtnSavePDF, Form->BtnNew, Form->BtnEdit, Form->BtnSetAsDefault})
      Result += Button->isEnabled() ? '1' : '0';
    return Result;
  }
  // The dialog's PDF saved as FileName; the save dialog answers with it.
  void SavePdf(const std::string& FileName) {
    Form->ExecDialog = [FileName](QDialog& Dialog) {
      auto& Save = dynamic_cast<QFileDialog&>(Dialog);
      EXPECT_EQ(Save.objectName(), "DlgSave");
      EXPECT_EQ(Save.nameFilters(), QStringList{"PDF files (*.pdf)"});
      EXPECT_EQ(Save.defaultSuffix(), "pdf");
      Save.selectFile(QString::fromStdString(FileName));
      return static_cast<int>(QDialog::Accepted);
    };
    Form->BtnSavePDFClick();
  }

  testsupport::TTempFolder Tmp;
  std::string Templates;
  TEDFFilesList Files;
  std::vector<TModuleRun> Runs;
  std::unique_ptr<TEDFplusAnalysisReporter_FastReport> Reporter;
  std::unique_ptr<TFrmReport> Form;
  int Previews = 0;
  bool BusyDuringPreview = false;
  std::string Printed;
  int Designs = 0;
  std::string DesignedFile;
};

}  // namespace quorvel::reportstest

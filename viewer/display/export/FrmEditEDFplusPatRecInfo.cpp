// The identification dialog: the fields of the open recordings, their EDF+ subfields in the
// edits, the composed fields and their checks.
#include "viewer/display/export/FrmEditEDFplusPatRecInfo.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "foundation/DateTime.h"
#include "foundation/ExceptionGuard.h"
#include "foundation/Format.h"
#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/graphics/ColorConversion.h"
#include "recording/edf/EDFInfoString.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFileObjectsList.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/display/dialogs/OkCancelPanel.h"
#include "viewer/display/export/HeaderFieldCheck.h"

namespace quorvel {

namespace {

// Proposes, edits and checks the EDF+ patient and recording identification. Fill gathers the
// fields of the open and the exported files into two combo boxes and picks a proposal; the combo
// handlers split the chosen field into the edits. Changes to the edits run OnPatientIdChange or
// OnRecordingIdChange, which check the input, compose the field again, show it and record whether
// that half is valid; OK is enabled when both halves are. FFilling keeps the combo handlers quiet
// while the lists are rebuilt. An unknown date is NaN throughout, so it has to be tested with
// isnan and not by comparison.
constexpr double UnknownDate = std::numeric_limits<double>::quiet_NaN();
constexpr size_t IdentificationWidth = 80;

// The size is passed along, so the text is not cut at an embedded null character.
QString QId(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }
std::string SId(const QLineEdit* Edit) { return Edit->text().toStdString(); }

// The sorted fields without duplicates, each with whether an EDF+ file carries it.
void CollectFields(const std::vector<const TCustomBaseEDFFile*>& Files, bool Patient, std::vector<std::string>& Fields,
                   std::vector<bool>& FromEDFplus) {
  Fields.clear();
  FromEDFplus.clear();
  for (const TCustomBaseEDFFile* File : Files)
    Fields.push_back(Patient ? File->FileInfo().GetPatient() : File->FileInfo().GetRecording());
  // Sorting has to come first, since unique drops only equal neighbours. Equality is exact here:
  // fields that differ only in case or trailing blanks keep separate entries.
  std::sort(Fields.begin(), Fields.end());
  Fields.erase(std::unique(Fields.begin(), Fields.end()), Fields.end());
  // FromEDFplus gets one entry per field in the same order, so both vectors share their index. One
  // EDF+ file carrying the field is enough, even when plain EDF files carry it too.
  for (const std::string& Field : Fields) {
    bool Plus = false;
    for (const TCustomBaseEDFFile* File : Files) {
      if (dynamic_cast<const TCustomEDFPlusFile*>(File) == nullptr) continue;
      const std::string Own = Patient ? File->FileInfo().GetPatient() : File->FileInfo().GetRecording();
      Plus = Plus || SameText(Own, Field);
    }
    FromEDFplus.push_back(Plus);
  }
}

// The different patients in order of first appearance, each in the spelling met first. Signal
// files decide when there are any; otherwise every file counts.
std::vector<std::string> DistinctPatients(const std::vector<const TCustomBaseEDFFile*>& Files) {
  const bool Recordings =
      std::any_of(Files.begin(), Files.end(), [](const TCustomBaseEDFFile* File) { return HoldsSignals(*File); });
  std::vector<std::string> Patients;
  for (const TCustomBaseEDFFile* File : Files) {
    // Beside recordings with signals, a file without them (annotations only) adds no patient.
    // Without this, one recording and its scoring with another patient text would count as two
    // patients.
    if (Recordings && !HoldsSignals(*File)) continue;
    std::string Patient = TrimRight(File->FileInfo().GetPatient());
    // Compared through SamePatientField and not by sorting, so that variants it takes as the same
    // patient count once and the first file's patient stays in front.
    if (std::none_of(Patients.begin(), Patients.end(),
                     [&](const std::string& P) { return SamePatientField(P, Patient); }))
      Patients.push_back(std::move(Patient));
  }
  return Patients;
}

// Copies pointers only; the files must outlive every use of the result.
std::vector<const TCustomBaseEDFFile*> FilesOf(const TEDFFileObjectsList& List) {
  std::vector<const TCustomBaseEDFFile*> Files;
  for (int32_t I = 0; I < List.Count(); ++I) Files.push_back(List.Files(I));
  return Files;
}

// "exceeds 80 characters" in red, or the field between double quotes.
bool ShowComposed(QLabel* Label, const std::string& Field) {
  QPalette Palette = Label->palette();
  // Counts the bytes of the UTF-8 text, without the quotes added for display: 80 bytes pass, 81 do
  // not. A letter outside ASCII takes more than one byte.
  if (Field.size() > IdentificationWidth) {
    Label->setText("exceeds 80 characters");
    Palette.setColor(QPalette::WindowText, ToQColor(clRed));
    Label->setPalette(Palette);
    return false;
  }
  Label->setText(QId("\"" + Field + "\""));
  // Sets the normal colour explicitly, as the label may still be red from an earlier field that
  // was too long.
  Palette.setColor(QPalette::WindowText, ToQColor(clWindowText));
  Label->setPalette(Palette);
  return true;
}

// Red with the hint when Edit is not printable ASCII.
bool CheckASCII(QLineEdit* Edit) {
  const bool Valid = IsPrintableASCII(SId(Edit));
  // Runs for valid text too, which takes back the colour and hint of an earlier invalid entry.
  ShowFieldState(Edit, Valid ? clWindow : clRed, Valid ? std::string() : NonASCIIHint);
  return Valid;
}

}  // namespace

// Applies the rule Fill uses for its warning, so a caller counts the same patients as the dialog.
std::vector<std::string> PatientsOf(const TEDFFileObjectsList& Files) { return DistinctPatients(FilesOf(Files)); }

TFrmEditEDFplusPatRecInfo::TFrmEditEDFplusPatRecInfo(QWidget* Parent) : QDialog(Parent), FStartDate(UnknownDate) {
  setObjectName("FrmEditEDFplusPatRecInfo");
  setWindowTitle("EDF+ patient and recording identification");
  const auto Label = [](const char* Name, const char* Caption, QWidget* Owner) {
    auto* L = new QLabel(Caption, Owner);
    L->setObjectName(Name);
    return L;
  };
  const auto Edit = [](const char* Name, QWidget* Owner) {
    auto* E = new QLineEdit(Owner);
    E->setObjectName(Name);
    return E;
  };
  const auto Combo = [](const char* Name, QWidget* Owner) {
    auto* C = new QComboBox(Owner);
    C->setObjectName(Name);
    return C;
  };
  PnlTop = new QWidget(this);
  PnlTop->setObjectName("PnlTop");
  LblManual = Label("LblManual",
                    "EDF+ identifies the patient and the recording by subfields. Choose the identification of an open "
                    "recording, or fill in the subfields.",
                    PnlTop);
  LblManual->setWordWrap(true);

  GBPatient = new QGroupBox("Patient", this);
  GBPatient->setObjectName("GBPatient");
  LblAvailablePatId = Label("LblAvailablePatId", "Available patient identifications:", GBPatient);
  CBEDFPatientId = Combo("CBEDFPatientId", GBPatient);
  LblPatId = Label("LblPatId", "Patient code:", GBPatient);
  EdtPatientID = Edit("EdtPatientID", GBPatient);
  LblPatGender = Label("LblPatGender", "Sex:", GBPatient);
  RbMale = new QRadioButton("Male", GBPatient);
  RbMale->setObjectName("RbMale");
  RbFemale = new QRadioButton("Female", GBPatient);
  RbFemale->setObjectName("RbFemale");
  RbUnknown = new QRadioButton("Unknown", GBPatient);
  RbUnknown->setObjectName("RbUnknown");
  // Matches the state without a known sex, for which GetPatientIdentification passes '\0'.
  RbUnknown->setChecked(true);
  LblPatDOB = Label("LblPatDOB", "Birthdate:", GBPatient);
  EdtPatientDOBDay = Edit("EdtPatientDOBDay", GBPatient);
  EdtPatientDOBDay->setMaxLength(2);
  CBPatientDOBMonth = Combo("CBPatientDOBMonth", GBPatient);
  // The blank first item makes the index equal the month number: 0 is no month, 1 is January and
  // 12 is December. BirthDate and CBEDFPatientIdChange both rely on this.
  CBPatientDOBMonth->addItem(QString());
  for (const std::string& Month : EnglishShortMonths()) CBPatientDOBMonth->addItem(QId(Month));
  EdtPatientDOBYear = Edit("EdtPatientDOBYear", GBPatient);
  EdtPatientDOBYear->setMaxLength(4);
  LblDOBFormat = Label("LblDOBFormat", "(DD MMM YYYY)", GBPatient);
  LblPatName = Label("LblPatName", "Name:", GBPatient);
  EdtPatientName = Edit("EdtPatientName", GBPatient);
  LblPatOtherInfo = Label("LblPatOtherInfo", "Other info:", GBPatient);
  EdtPatientOther = Edit("EdtPatientOther", GBPatient);
  LblExportPatId = Label("LblExportPatId", "Exported patient identification:", GBPatient);
  LblExportedPatientInfo = Label("LblExportedPatientInfo", "", GBPatient);
  LblPatientsDiffer = Label("LblPatientsDiffer", "", GBPatient);
  LblPatientsDiffer->setWordWrap(true);
  QPalette Warning = LblPatientsDiffer->palette();
  Warning.setColor(QPalette::WindowText, ToQColor(clRed));
  LblPatientsDiffer->setPalette(Warning);
  // Stays hidden until Fill finds more than one patient among the exported files.
  LblPatientsDiffer->hide();

  GBRecording = new QGroupBox("Recording", this);
  GBRecording->setObjectName("GBRecording");
  LblAvailableRecId = Label("LblAvailableRecId", "Available recording identifications:", GBRecording);
  CBEDFRecId = Combo("CBEDFRecId", GBRecording);
  LblRecStartDate = Label("LblRecStartDate", "Start date:", GBRecording);
  EdtStartDate = Edit("EdtStartDate", GBRecording);
  LBLStartDateFormat = Label("LBLStartDateFormat", "(DD-MMM-YYYY)", GBRecording);
  LblRecInvCode = Label("LblRecInvCode", "Investigation code:", GBRecording);
  EdtRecordingID = Edit("EdtRecordingID", GBRecording);
  LblRecLabId = Label("LblRecLabId", "Technician:", GBRecording);
  EdtRecordingTechnician = Edit("EdtRecordingTechnician", GBRecording);
  LblRecEquipmentCode = Label("LblRecEquipmentCode", "Equipment:", GBRecording);
  EdtRecordingEquipment = Edit("EdtRecordingEquipment", GBRecording);
  LblRecOtherInfo = Label("LblRecOtherInfo", "Other info:", GBRecording);
  EdtRecordingOther = Edit("EdtRecordingOther", GBRecording);
  LblExportRecId = Label("LblExportRecId", "Exported recording identification:", GBRecording);
  LblExportedRecordingInfo = Label("LblExportedRecordingInfo", "", GBRecording);
  const TOkCancelPanel Bottom = MakeOkCancelPanel(this, true);
  PnlBottom = Bottom.PnlBottom;
  BtnOk = Bottom.BtnOk;
  BtnCancel = Bottom.BtnCancel;

  auto* Top = new QVBoxLayout(PnlTop);
  Top->addWidget(LblManual);
  auto* P = new QGridLayout(GBPatient);
  P->addWidget(LblAvailablePatId, 0, 0);
  P->addWidget(CBEDFPatientId, 0, 1, 1, 4);
  P->addWidget(LblPatId, 1, 0);
  P->addWidget(EdtPatientID, 1, 1, 1, 4);
  P->addWidget(LblPatGender, 2, 0);
  P->addWidget(RbMale, 2, 1);
  P->addWidget(RbFemale, 2, 2);
  P->addWidget(RbUnknown, 2, 3);
  P->addWidget(LblPatDOB, 3, 0);
  P->addWidget(EdtPatientDOBDay, 3, 1);
  P->addWidget(CBPatientDOBMonth, 3, 2);
  P->addWidget(EdtPatientDOBYear, 3, 3);
  P->addWidget(LblDOBFormat, 3, 4);
  P->addWidget(LblPatName, 4, 0);
  P->addWidget(EdtPatientName, 4, 1, 1, 4);
  P->addWidget(LblPatOtherInfo, 5, 0);
  P->addWidget(EdtPatientOther, 5, 1, 1, 4);
  P->addWidget(LblExportPatId, 6, 0);
  P->addWidget(LblExportedPatientInfo, 6, 1, 1, 4);
  P->addWidget(LblPatientsDiffer, 7, 0, 1, 5);
  P->setColumnStretch(4, 1);
  auto* R = new QGridLayout(GBRecording);
  R->addWidget(LblAvailableRecId, 0, 0);
  R->addWidget(CBEDFRecId, 0, 1, 1, 2);
  R->addWidget(LblRecStartDate, 1, 0);
  R->addWidget(EdtStartDate, 1, 1);
  R->addWidget(LBLStartDateFormat, 1, 2);
  R->addWidget(LblRecInvCode, 2, 0);
  R->addWidget(EdtRecordingID, 2, 1, 1, 2);
  R->addWidget(LblRecLabId, 3, 0);
  R->addWidget(EdtRecordingTechnician, 3, 1, 1, 2);
  R->addWidget(LblRecEquipmentCode, 4, 0);
  R->addWidget(EdtRecordingEquipment, 4, 1, 1, 2);
  R->addWidget(LblRecOtherInfo, 5, 0);
  R->addWidget(EdtRecordingOther, 5, 1, 1, 2);
  R->addWidget(LblExportRecId, 6, 0);
  R->addWidget(LblExportedRecordingInfo, 6, 1, 1, 2);
  R->setColumnStretch(2, 1);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(PnlTop);
  Main->addWidget(GBPatient);
  Main->addWidget(GBRecording);
  Main->addStretch(1);
  Main->addWidget(PnlBottom);
  resize(640, 620);

  connect(CBEDFPatientId, &QComboBox::currentIndexChanged, this,
          Guarded("TFrmEditEDFplusPatRecInfo", "CBEDFPatientIdChange", [this] { CBEDFPatientIdChange(); }));
  connect(CBEDFRecId, &QComboBox::currentIndexChanged, this,
          Guarded("TFrmEditEDFplusPatRecInfo", "CBEDFRecIdChange", [this] { CBEDFRecIdChange(); }));
  // One handler serves all patient controls, since each change can alter the length of the whole
  // composed field.
  const auto Patient = Guarded("TFrmEditEDFplusPatRecInfo", "OnPatientIdChange", [this] { OnPatientIdChange(); });
  for (QLineEdit* E : {EdtPatientID, EdtPatientDOBDay, EdtPatientDOBYear, EdtPatientName, EdtPatientOther})
    connect(E, &QLineEdit::textChanged, this, Patient);
  connect(CBPatientDOBMonth, &QComboBox::currentIndexChanged, this, Patient);
  // Choosing another sex toggles two buttons, the old one off and the new one on, so the handler
  // can run twice for one click. It only recomputes its results, so the repeat does no harm.
  for (QRadioButton* B : {RbMale, RbFemale, RbUnknown}) connect(B, &QRadioButton::toggled, this, Patient);
  const auto Recording = Guarded("TFrmEditEDFplusPatRecInfo", "OnRecordingIdChange", [this] { OnRecordingIdChange(); });
  for (QLineEdit* E : {EdtStartDate, EdtRecordingID, EdtRecordingTechnician, EdtRecordingEquipment, EdtRecordingOther})
    connect(E, &QLineEdit::textChanged, this, Recording);
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The connections report later changes only. These two calls give both validity flags, the
  // composed labels and the OK button their first state.
  OnPatientIdChange();
  OnRecordingIdChange();
}

// Switches the wording between an export and a new scoring file. Call it before the user edits,
// because Fill loads the edits anew from the selected fields.
void TFrmEditEDFplusPatRecInfo::SetTask(TIdentificationTask Task) {
  FTask = Task;
  const bool Scoring = Task == TIdentificationTask::ScoringFile;
  LblManual->setText(Scoring ? "The new scoring file identifies the patient and the recording by EDF+ subfields, which "
                               "the scored recording does not hold. Choose the identification of an open recording, "
                               "or fill in the subfields."
                             : "EDF+ identifies the patient and the recording by subfields. Choose the identification "
                               "of an open recording, or fill in the subfields.");
  LblExportPatId->setText(Scoring ? "Patient identification of the scoring file:" : "Exported patient identification:");
  LblExportRecId->setText(Scoring ? "Recording identification of the scoring file:"
                                  : "Exported recording identification:");
  // Needed although the lists stay the same: the text of the warning about several patients
  // depends on FTask too.
  Fill();
}

void TFrmEditEDFplusPatRecInfo::SetFilesList(TCustomEDFFilesList* List) {
  // Null is allowed and leaves just the exported files as the source of the fields.
  FFiles = List;
  Fill();
}

void TFrmEditEDFplusPatRecInfo::SetExportedFiles(const TEDFFileObjectsList& Files) {
  // The pointers are kept and read again by each later Fill, so the files have to stay alive as
  // long as the dialog can be refilled.
  FExported = FilesOf(Files);
  Fill();
}

void TFrmEditEDFplusPatRecInfo::Fill() {
  std::vector<const TCustomBaseEDFFile*> Files;
  for (int32_t I = 0; FFiles != nullptr && I < FFiles->Count(); ++I) Files.push_back(FFiles->Files(I));
  // Exported files need not be in the open list. The search is by pointer, so a file that is in
  // both is taken once.
  for (const TCustomBaseEDFFile* File : FExported)
    if (std::find(Files.begin(), Files.end(), File) == Files.end()) Files.push_back(File);
  CollectFields(Files, true, FPatientFields, FPatientFromEDFplus);
  CollectFields(Files, false, FRecordingFields, FRecordingFromEDFplus);
  // Clearing a combo box and adding its first item both change the current index. Without the flag
  // the handlers would run on half-filled lists and overwrite the edits.
  FFilling = true;
  CBEDFPatientId->clear();
  for (const std::string& Field : FPatientFields) CBEDFPatientId->addItem(QId(Field));
  CBEDFRecId->clear();
  for (const std::string& Field : FRecordingFields) CBEDFRecId->addItem(QId(Field));
  FFilling = false;
  // The exported recordings' own patient; of several, none: the user chooses, told why.
  const std::vector<std::string> Patients = DistinctPatients(FExported);
  LblPatientsDiffer->setVisible(Patients.size() > 1);
  if (Patients.size() > 1) {
    LblPatientsDiffer->setText(QId(Format(FTask == TIdentificationTask::ScoringFile
                                              ? "The scored recordings are of %d patients, so no patient "
                                                "identification is proposed: choose one or fill in the subfields."
                                              : "The exported signals come from the recordings of %d patients, so no "
                                                "patient identification is proposed: choose one or fill in the "
                                                "subfields.",
                                          {static_cast<int32_t>(Patients.size())})));
    // Forgets the earlier choice as well; otherwise a later Fill without exported files would
    // select it again.
    FPatientText.clear();
    CBEDFPatientId->setCurrentIndex(-1);
  } else {
    // A single exported patient wins over an earlier choice. With no exported files the text last
    // given to SelectPatientID is looked up again in the new list.
    SelectPatientID(Patients.empty() ? FPatientText : Patients.front());
  }
  // The recording field: that of an exported file that holds signals (the recording, not a scorer's file of
  // annotations, whose field names its own scoring), EDF+ first; else an EDF+ one of the exported files, another
  // of theirs, an EDF+ one of the open recordings, the first.
  const auto Exported = [&](size_t I, bool Recordings) {
    // Whether an exported file carries field I; with Recordings set, only files that hold signals
    // count.
    return std::any_of(FExported.begin(), FExported.end(), [&](const TCustomBaseEDFFile* File) {
      return (!Recordings || HoldsSignals(*File)) && SameText(File->FileInfo().GetRecording(), FRecordingFields[I]);
    });
  };
  int Recording = -1;
  // Each pass goes through all fields before the next, weaker rule gets its turn. Say field 0 is
  // plain EDF from an exported recording and field 1 is EDF+ from an exported annotation file:
  // pass 0 finds nothing and pass 1 takes field 0, before pass 2 could take field 1. Within a pass
  // the first in sorted order wins. Pass 5 accepts anything, so -1 remains only for an empty list.
  for (int Pass = 0; Pass < 6 && Recording < 0; ++Pass)
    for (size_t I = 0; I < FRecordingFields.size() && Recording < 0; ++I) {
      const bool Plus = FRecordingFromEDFplus[I];
      const bool Chosen = Pass == 0   ? Plus && Exported(I, true)
                          : Pass == 1 ? Exported(I, true)
                          : Pass == 2 ? Plus && Exported(I, false)
                          : Pass == 3 ? Exported(I, false)
                          : Pass == 4 ? Plus
                                      : true;
      if (Chosen) Recording = static_cast<int>(I);
    }
  CBEDFRecId->setCurrentIndex(Recording);
  // Called directly because setCurrentIndex sends no signal when the index stays the same. After
  // filling, the first item is already current, so a proposal of index 0 would otherwise leave the
  // old texts in the edits.
  CBEDFPatientIdChange();
  CBEDFRecIdChange();
}

void TFrmEditEDFplusPatRecInfo::SelectPatientID(const std::string& Text) {
  // Kept for the next Fill, which rebuilds the list and may put the same patient at another index.
  FPatientText = Text;
  const auto Found = std::find_if(FPatientFields.begin(), FPatientFields.end(),
                                  [&](const std::string& Field) { return SamePatientField(Field, Text); });
  // Without a match the first field is taken, and -1 only when there are no fields. A match on the
  // third field gives index 2.
  CBEDFPatientId->setCurrentIndex(FPatientFields.empty()          ? -1
                                  : Found == FPatientFields.end() ? 0
                                                                  : static_cast<int>(Found - FPatientFields.begin()));
}

void TFrmEditEDFplusPatRecInfo::SetRecordingStartDate(double Date) {
  // NaN differs from itself, so the comparison alone would report a change from unknown to unknown
  // and clear a date the user had typed. Going from NaN to a real date, or back, does count as a
  // change.
  const bool Changed = !(std::isnan(Date) && std::isnan(FStartDate)) && Date != FStartDate;
  if (Changed) {
    FStartDate = Date;
    EdtStartDate->setText(std::isnan(Date) ? QString() : QId(EDFPlusDateText(Date)));
  }
  // A known date is the export's: shown, not editable, its text in the inactive-caption colour.
  const bool Unknown = std::isnan(FStartDate);
  EdtStartDate->setEnabled(Unknown);
  // OnRecordingIdChange checks the date only while its edit is enabled, so a red mark from an
  // earlier wrong entry has to be removed here.
  ShowFieldState(EdtStartDate, clWindow, std::string());
  QPalette Palette = EdtStartDate->palette();
  Palette.setColor(QPalette::Disabled, QPalette::Text, ToQColor(clInactiveCaptionText));
  EdtStartDate->setPalette(Palette);
  // Loads the other recording edits from the selected field again, replacing what was typed there,
  // and then checks and composes anew.
  CBEDFRecIdChange();
}

void TFrmEditEDFplusPatRecInfo::CBEDFPatientIdChange() {
  if (FFilling) return;
  const int I = CBEDFPatientId->currentIndex();
  TEDFPatientInfo Info;
  // A plain EDF file's field is read as EDF+ reads it where it follows the EDF+ form.
  const bool Plus = I >= 0 && static_cast<size_t>(I) < FPatientFields.size() &&
                    (FPatientFromEDFplus[static_cast<size_t>(I)] ||
                     FollowsEDFplusPatientForm(FPatientFields[static_cast<size_t>(I)]));
  // A field not in EDF+ form is not split: Info stays unused and all edits are emptied, leaving
  // the subfields to the user.
  if (Plus) Info.SetText(FPatientFields[static_cast<size_t>(I)]);
  EdtPatientID->setText(Plus ? QId(Trim(Info.Code())) : QString());
  // The cast to unsigned char is required because toupper is undefined for negative values.
  // Anything but F or M, the '\0' of an unread field included, selects Unknown.
  const char Sex = Plus ? static_cast<char>(std::toupper(static_cast<unsigned char>(Info.Sex()))) : '\0';
  (Sex == 'F' ? RbFemale : Sex == 'M' ? RbMale : RbUnknown)->setChecked(true);
  if (Plus && !std::isnan(Info.BirthDate())) {
    uint16_t Year = 0, Month = 0, Day = 0;
    // Rounds down to the whole day, dropping any time of day, before the number is split into
    // year, month and day.
    DecodeDay(static_cast<int64_t>(std::floor(Info.BirthDate())), Year, Month, Day);
    EdtPatientDOBDay->setText(QString::number(Day));
    // The month number is the index, thanks to the blank first item.
    CBPatientDOBMonth->setCurrentIndex(Month);
    EdtPatientDOBYear->setText(QString::number(Year));
  } else {
    EdtPatientDOBDay->clear();
    CBPatientDOBMonth->setCurrentIndex(0);
    EdtPatientDOBYear->clear();
  }
  EdtPatientName->setText(Plus ? QId(Trim(Info.Name())) : QString());
  EdtPatientOther->setText(Plus ? QId(Trim(Info.Additional())) : QString());
  // Each setter above may already have run the check with old and new subfields mixed, and one
  // that changes nothing sends no signal. This last call makes the result fit the final contents.
  OnPatientIdChange();
}

// Splits the selected field only when an EDF+ file carries it. Unlike the patient field, the text
// of a plain EDF file is not tested for the EDF+ form.
void TFrmEditEDFplusPatRecInfo::CBEDFRecIdChange() {
  if (FFilling) return;
  const int I = CBEDFRecId->currentIndex();
  TEDFRecordingInfo Info;
  const bool Plus =
      I >= 0 && static_cast<size_t>(I) < FRecordingFields.size() && FRecordingFromEDFplus[static_cast<size_t>(I)];
  if (Plus) {
    Info.SetText(FRecordingFields[static_cast<size_t>(I)]);
    // A start date set through SetRecordingStartDate takes precedence, so the one in the chosen
    // field is shown only when none is known.
    if (std::isnan(FStartDate))
      EdtStartDate->setText(std::isnan(Info.StartDate()) ? QString() : QId(EDFPlusDateText(Info.StartDate())));
  }
  EdtRecordingID->setText(Plus ? QId(Trim(Info.AdminCode())) : QString());
  EdtRecordingTechnician->setText(Plus ? QId(Trim(Info.Technician())) : QString());
  EdtRecordingEquipment->setText(Plus ? QId(Trim(Info.Equipment())) : QString());
  EdtRecordingOther->setText(Plus ? QId(Trim(Info.Additional())) : QString());
  // As for the patient, a final check once all edits hold their new texts.
  OnRecordingIdChange();
}

// True with Date NaN when all three parts are empty, as a birthdate is optional; true with the
// date when they form one; false with Date NaN for anything partial or impossible.
bool TFrmEditEDFplusPatRecInfo::BirthDate(double& Date) const {
  Date = UnknownDate;
  const std::string Day = Trim(SId(EdtPatientDOBDay));
  const std::string Year = Trim(SId(EdtPatientDOBYear));
  const int Month = CBPatientDOBMonth->currentIndex();
  if (Day.empty() && Year.empty() && Month <= 0) return true;
  int32_t D = 0, Y = 0;
  // The ranges are tested before the casts to 16 bits, where a day of -5 would turn into 65531.
  // The upper limit of the day is left to TryEncodeDate, which knows the month: 31 February 2000
  // passes here and fails there.
  if (!TryStrToInt(Day, D) || !TryStrToInt(Year, Y) || Month <= 0 || D < 1 || Y < 1 || Y > 9999) return false;
  TDateTime Value = 0;
  if (!TryEncodeDate(static_cast<uint16_t>(Y), static_cast<uint16_t>(Month), static_cast<uint16_t>(D), Value))
    return false;
  Date = Value;
  return true;
}

std::string TFrmEditEDFplusPatRecInfo::GetPatientIdentification() const {
  TEDFPatientInfo Info;
  Info.SetCode(Trim(SId(EdtPatientID)));
  Info.SetSex(RbMale->isChecked() ? 'M' : RbFemale->isChecked() ? 'F' : '\0');
  double Date = UnknownDate;
  // A wrong birthdate is composed as unknown, so the label can still show the rest of the field.
  // OnPatientIdChange keeps OK disabled meanwhile.
  if (!BirthDate(Date)) Date = UnknownDate;
  Info.SetBirthDate(Date);
  Info.SetName(Trim(SId(EdtPatientName)));
  Info.SetAdditional(Trim(SId(EdtPatientOther)));
  return Info.GetText();
}

// Composes the text afresh on each call, so the label filled by OnRecordingIdChange and a caller
// asking later get the same field for the same input.
std::string TFrmEditEDFplusPatRecInfo::GetRecordingIdentification() const {
  TEDFRecordingInfo Info;
  Info.SetStartDate(FStartDate);
  Info.SetAdminCode(SId(EdtRecordingID));
  Info.SetTechnician(SId(EdtRecordingTechnician));
  Info.SetEquipment(SId(EdtRecordingEquipment));
  Info.SetAdditional(SId(EdtRecordingOther));
  return Info.GetText();
}

void TFrmEditEDFplusPatRecInfo::OnPatientIdChange() {
  bool Valid = true;
  // CheckASCII stands before "&& Valid" so that it runs for each edit. The other way round, the
  // first wrong edit would stop the checks and the rest would keep outdated colours.
  for (QLineEdit* E : {EdtPatientID, EdtPatientName, EdtPatientOther}) Valid = CheckASCII(E) && Valid;
  double Date = UnknownDate;
  const bool DateValid = BirthDate(Date);
  // The three controls are marked together, since a date such as 31 February does not tell which
  // part is wrong.
  for (QWidget* W : std::initializer_list<QWidget*>{EdtPatientDOBDay, CBPatientDOBMonth, EdtPatientDOBYear})
    ShowFieldState(W, DateValid ? clWindow : clEDFplusConventionWarning, std::string());
  Valid = DateValid && Valid;
  // Composes and shows the field even when a subfield is invalid, so the user sees the effect of
  // each change.
  Valid = ShowComposed(LblExportedPatientInfo, GetPatientIdentification()) && Valid;
  FPatientValid = Valid;
  UpdateOk();
}

void TFrmEditEDFplusPatRecInfo::OnRecordingIdChange() {
  bool Valid = true;
  const std::string Start = Trim(SId(EdtStartDate));
  double Parsed = 0;
  // A disabled date was set by the program and not typed, so it is not checked.
  if (EdtStartDate->isEnabled()) {
    // Blank is accepted. Otherwise the trimmed text needs exactly the 11 characters of
    // DD-MMM-YYYY: "02-MAR-2001" has them, while "2-MAR-2001" has 10 and is refused before
    // parsing.
    const bool DateValid = Start.empty() || (Start.size() == 11 && TryParseEDFPlusDate(Start, Parsed));
    ShowFieldState(EdtStartDate, DateValid ? clWindow : clRed, std::string());
    // Plain assignment works because this is the first check; one placed before it would need "&&
    // Valid" here to keep its result.
    Valid = DateValid;
  }
  for (QLineEdit* E : {EdtRecordingID, EdtRecordingTechnician, EdtRecordingEquipment, EdtRecordingOther})
    Valid = CheckASCII(E) && Valid;
  Valid = ShowComposed(LblExportedRecordingInfo, GetRecordingIdentification()) && Valid;
  FRecordingValid = Valid;
  UpdateOk();
}

// Each handler renews only its own flag, so a mistake in the patient half keeps OK disabled while
// the recording half is edited.
void TFrmEditEDFplusPatRecInfo::UpdateOk() { BtnOk->setEnabled(FPatientValid && FRecordingValid); }

}  // namespace quorvel

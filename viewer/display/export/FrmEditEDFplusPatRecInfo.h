// The identification dialog of an EDF+ export: the patient and recording fields composed
// from their EDF+ subfields, prefilled from the fields of the open recordings, each at most
// 80 printable ASCII characters.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace quorvel {

class TCustomBaseEDFFile;
class TCustomEDFFilesList;
class TEDFFileObjectsList;

// The patients of Files: each patient field without its trailing blanks, once (SamePatientField), in the order of
// the files; of the files that hold signals (the recordings), so that a scorer's file of annotations beside them,
// whatever patient it names, adds none; of every file when none holds signals.
std::vector<std::string> PatientsOf(const TEDFFileObjectsList& Files);

// What the identification is for; the dialog's texts speak of it.
enum class TIdentificationTask : uint8_t {
  // The header of an exported file (time window, consensus).
  Export,
  // The header of a new scoring file, whose scored recording holds no EDF+ fields.
  ScoringFile,
};

// Made for one use. GUI thread only. Callers: SetFilesList, SetExportedFiles (or
// SelectPatientID), SetRecordingStartDate, show it, then the two identification texts.
class TFrmEditEDFplusPatRecInfo : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmEditEDFplusPatRecInfo(QWidget* Parent = nullptr);

  // Export at creation; the texts of the dialog follow it.
  void SetTask(TIdentificationTask Task);
  // The open recordings (not owned; null empties both lists).
  void SetFilesList(TCustomEDFFilesList* List);
  // Chooses the patient entry equal to Text, else the first.
  void SelectPatientID(const std::string& Text);
  // The recordings the exported signals come from, or the scored recording (the file objects must outlive the
  // dialog). Their fields join the lists; the patient proposed is theirs (PatientsOf), and when they hold more than
  // one patient LblPatientsDiffer says so and none is proposed. Their recording field goes
  // before the other recordings' fields, that of a file holding signals (the recording itself)
  // before that of a file of annotations alone (a scorer's file).
  void SetExportedFiles(const TEDFFileObjectsList& Files);
  // TDateTime; NaN = unknown (the start-date edit is then the user's).
  void SetRecordingStartDate(double Date);
  std::string GetPatientIdentification() const;
  std::string GetRecordingIdentification() const;
  bool PatientValid() const { return FPatientValid; }
  bool RecordingValid() const { return FRecordingValid; }

  // The handlers (the controls' signals run them through the exception guard).
  void CBEDFPatientIdChange();
  void CBEDFRecIdChange();
  void OnPatientIdChange();
  void OnRecordingIdChange();

  QWidget* PnlTop;
  QLabel* LblManual;
  QGroupBox* GBPatient;
  QLabel* LblAvailablePatId;
  QComboBox* CBEDFPatientId;
  QLabel* LblPatId;
  QLineEdit* EdtPatientID;
  QLabel* LblPatGender;
  QRadioButton* RbMale;
  QRadioButton* RbFemale;
  QRadioButton* RbUnknown;
  QLabel* LblPatDOB;
  QLineEdit* EdtPatientDOBDay;
  QComboBox* CBPatientDOBMonth;
  QLineEdit* EdtPatientDOBYear;
  QLabel* LblDOBFormat;
  QLabel* LblPatName;
  QLineEdit* EdtPatientName;
  QLabel* LblPatOtherInfo;
  QLineEdit* EdtPatientOther;
  QLabel* LblExportPatId;
  QLabel* LblExportedPatientInfo;
  // Shown when the exported signals come from recordings of more than one patient.
  QLabel* LblPatientsDiffer;
  QGroupBox* GBRecording;
  QLabel* LblAvailableRecId;
  QComboBox* CBEDFRecId;
  QLabel* LblRecStartDate;
  QLineEdit* EdtStartDate;
  QLabel* LBLStartDateFormat;
  QLabel* LblRecInvCode;
  QLineEdit* EdtRecordingID;
  QLabel* LblRecLabId;
  QLineEdit* EdtRecordingTechnician;
  QLabel* LblRecEquipmentCode;
  QLineEdit* EdtRecordingEquipment;
  QLabel* LblRecOtherInfo;
  QLineEdit* EdtRecordingOther;
  QLabel* LblExportRecId;
  QLabel* LblExportedRecordingInfo;
  QWidget* PnlBottom;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;

 private:
  // The birth date the three controls give: true with Date (NaN when all are empty) when
  // they form a valid date or are all empty.
  bool BirthDate(double& Date) const;
  void UpdateOk();
  // Fills both lists from the open and the exported recordings and proposes an entry of each.
  void Fill();

  TIdentificationTask FTask = TIdentificationTask::Export;
  TCustomEDFFilesList* FFiles = nullptr;
  std::vector<const TCustomBaseEDFFile*> FExported;
  std::vector<std::string> FPatientFields;
  std::vector<bool> FPatientFromEDFplus;
  std::vector<std::string> FRecordingFields;
  std::vector<bool> FRecordingFromEDFplus;
  std::string FPatientText;
  double FStartDate;
  bool FPatientValid = false;
  bool FRecordingValid = false;
  bool FFilling = false;
};

}  // namespace quorvel

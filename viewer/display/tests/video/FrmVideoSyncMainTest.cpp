// The video synchronisation dialog offscreen through its handlers: the recording's times, the
// leading characters, the video's start and the copy's name, when copying is allowed, the
// calendar, the copy with its questions and errors, and the date picker itself.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "edf-builder/EdfBuilder.h"
#include "foundation/DateTime.h"
#include "foundation/Prompter.h"
#include "foundation/gui/controls/MaskEditFixed.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/TempFolder.h"
#include "viewer/display/helpers/video/VideoFileInfo.h"
#include "viewer/display/helpers/video/VideoInfoFiles.h"
#include "viewer/display/video/FrmCalendar.h"
#include "viewer/display/video/FrmVideoSyncMain.h"

namespace quorvel {
namespace {

using testsupport::EdfBuilder;
using testsupport::EdfSignal;

// Every file that exists is a one-minute video.
class TMinuteMediaInfo final : public IMediaInfoLibrary {
 public:
  // The object serves as its own handle, so Delete has nothing to free; the unique_ptr made by the
  // loader owns it.
  void* New() override { return this; }
  size_t Open(void*, const std::string& FileName) override { return std::filesystem::exists(FileName) ? 1 : 0; }
  // Duration is asked for twice, once for its unit and once for its value: InfoKind 2 answers
  // "ms", any other kind 60000.
  std::string Get(void*, int32_t, size_t, const std::string& Parameter, int32_t InfoKind, int32_t) override {
    if (Parameter == "Duration") return InfoKind == 2 ? "ms" : "60000";
    if (Parameter == "Width") return "160";
    if (Parameter == "Height") return "120";
    return Parameter == "Format" ? "MPEG-4 Visual" : "";
  }
  void Delete(void*) override {}
};

std::string ReadAll(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// A TDateTime counts days, so 22:00 adds 22/24 to the date. The expected times in the tests are
// worked out from this value.
const TDateTime RecordingStart = EncodeDate(2026, 12, 13) + EncodeTime(22, 0, 0, 0);

class VideoSyncDialogTest : public ::testing::Test {
 protected:
  // The lists are filled before the dialog gets their addresses. The fixture keeps owning them, so
  // a test can change a list and hand it over again.
  void SetUp() override {
    SetMediaInfoLoader([] { return std::make_unique<TMinuteMediaInfo>(); });
    Night = Recording("PSG0123456789.edf", 22);
    ASSERT_GE(Files.Add(Night, false, true, false), 0) << Files.Errors().GetText();
    Video = Folder.MakeFile("cam.avi", "video bytes");
    OutFolder = Folder.Path() + "/out";
    std::filesystem::create_directories(OutFolder);
    // Start, duration and frame size are given outright, so this entry keeps its 60000 ms even
    // when a test swaps the loader.
    Videos.AddVideoInfo(std::make_unique<TVideoFileInfo>(Video, RecordingStart, 60000, 160, 120), true);
    Dialog = std::make_unique<TfrmVideoSyncMain>();
    Dialog->SetEDFFilesList(&Files);
    Dialog->SetVideoInfoList(&Videos);
    Dialog->SetOutputFolder(OutFolder);
  }
  void TearDown() override {
    // The dialog goes first, while the lists it was given and the scripted prompter are still
    // alive. The loader is global, so it is put back for the tests that follow.
    Dialog.reset();
    SetMediaInfoLoader({});
  }
  // An hour from Hour:00 on 13 December 2026.
  std::string Recording(const std::string& Name, uint16_t Hour) const {
    std::string Path = Folder.Path() + "/" + Name;
    EdfBuilder B;
    // 60 records of 60 seconds make 3600 seconds, so a recording with Hour 22 ends at 23:00.
    B.Patient("X X X X").Start(2026, 12, 13, Hour, 0, 0).RecordDuration(60).Records(60);
    B.AddSignal(
        EdfSignal("EEG").Dimension("uV").Physical(-500, 500).SamplesPerRecord(4).Values([](double) { return 0.0; }));
    B.WriteTo(Path);
    return Path;
  }
  // Index 0 is the entry that SetUp put in each list; a file browsed for later does not take its
  // place.
  void ChooseBoth() const {
    Dialog->cbSelectedEDFFile->setCurrentIndex(0);
    Dialog->cbSelectedVideoFile->setCurrentIndex(0);
  }
  void TypeStart(const std::string& Date, const std::string& Time) const {
    Dialog->EdtStartDate->SetText(Date);
    Dialog->EdtStartTime->SetText(Time);
  }

  testsupport::TTempFolder Folder;
  TEDFFilesList Files;
  TVideoInfoList Videos;
  std::string Night;
  std::string Video;
  std::string OutFolder;
  std::unique_ptr<TfrmVideoSyncMain> Dialog;
  TScriptedPrompter Prompts;
  // Declared after Prompts, so it is destroyed before the prompter it was given.
  TScopedPrompter PrompterScope{Prompts};
};

TEST_F(VideoSyncDialogTest, StartAndChoicesGiveTheCopysName) {
  EXPECT_EQ(Dialog->cbSelectedEDFFile->count(), 1);
  EXPECT_EQ(Dialog->cbSelectedVideoFile->count(), 1);
  EXPECT_EQ(Dialog->edtOutputFolder->text().toStdString(), OutFolder);
  // Nothing is chosen yet, so there is neither a start to copy nor a video to copy.
  EXPECT_FALSE(Dialog->btnCopyEDFStartDateTime->isEnabled());
  EXPECT_FALSE(Dialog->btnCopyVideoFile->isEnabled());

  ChooseBoth();
  ASSERT_TRUE(Dialog->RecordingStart());
  EXPECT_EQ(Dialog->RecordingStart()->AsDateTime(), RecordingStart);
  EXPECT_EQ(Dialog->VideoDurationMs(), 60000);
  EXPECT_TRUE(Dialog->btnCopyEDFStartDateTime->isEnabled());
  // Both files are chosen but no start is typed, and without a start there is no name.
  EXPECT_TRUE(Dialog->OutputName().empty());

  struct TCase {
    const char* Date;
    const char* Time;
    std::string Name;  // empty: no start
    // Separate from Name, because a valid start gives a name even where copying is refused. The
    // video lasts 60 seconds: from 21:59:00 it ends exactly at 22:00:00, which still counts, while
    // 23:00:00.001 is one millisecond past the recording's end.
    bool CanCopy;
  } const Cases[] = {
      {"13-DEC-2026", "22:15:30.250", OutFolder + "/PSG0123456 13-DEC-2026 22h15m30.250s.avi", true},
      {"13-DEC-2026", "22:15:30.000", OutFolder + "/PSG0123456 13-DEC-2026 22h15m30s.avi", true},
      // Blanks in the time read as zeros.
      {"13-DEC-2026", "22:15:3 .   ", OutFolder + "/PSG0123456 13-DEC-2026 22h15m30s.avi", true},
      // The minute before the recording still touches its start; after its end nothing does.
      {"13-DEC-2026", "21:59:00.000", OutFolder + "/PSG0123456 13-DEC-2026 21h59m00s.avi", true},
      {"13-DEC-2026", "23:00:00.001", OutFolder + "/PSG0123456 13-DEC-2026 23h00m00.001s.avi", false},
      {"31-FEB-2026", "22:15:30.000", "", false},
      {"13-DEC-2026", "25:15:30.000", "", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Date) + " " + C.Time);
    TypeStart(C.Date, C.Time);
    EXPECT_EQ(Dialog->OutputName(), C.Name);
    EXPECT_EQ(Dialog->edtOutputFilename->text().toStdString(), C.Name);
    EXPECT_EQ(Dialog->btnCopyVideoFile->isEnabled(), C.CanCopy);
  }

  // The name follows the folder and the leading characters.
  TypeStart("13-DEC-2026", "22:15:30.250");
  // The default of 10 cuts PSG0123456789 to PSG0123456; 13 takes the whole name without its
  // extension.
  Dialog->edtNrLeadingCharacters->setValue(13);
  Dialog->edtOutputFolder->setText("/elsewhere");
  EXPECT_EQ(Dialog->OutputName(), "/elsewhere/PSG0123456789 13-DEC-2026 22h15m30.250s.avi");
  // The defaults bring back both the 10 characters and the folder given to SetOutputFolder.
  Dialog->btnUseDefaultSettings->click();
  EXPECT_EQ(Dialog->OutputName(), OutFolder + "/PSG0123456 13-DEC-2026 22h15m30.250s.avi");
}

TEST_F(VideoSyncDialogTest, LeadingCharactersFollowTheRecordingsName) {
  const std::string Short = Recording("PSG01.edf", 22);
  // Stands in for the file dialog: the path goes out through Chosen, and true means that a file
  // was picked.
  Dialog->DlgOpenEDF = [&](const std::string&, std::string& Chosen) {
    Chosen = Short;
    return true;
  };
  ChooseBoth();
  QSpinBox* Leading = Dialog->edtNrLeadingCharacters;
  EXPECT_EQ(Leading->minimum(), 10);
  // PSG0123456789 has 13 characters before the extension, which sets the upper limit; the spin box
  // clamps 99 to it.
  EXPECT_EQ(Leading->maximum(), 13);
  Leading->setValue(99);
  EXPECT_EQ(Leading->value(), 13);

  // A short name: at most one above the default, and the value clamped into that.
  Dialog->btnBrowseEDFFile->click();
  EXPECT_EQ(Dialog->cbSelectedEDFFile->SelectedFile(), Short);
  EXPECT_EQ(Leading->maximum(), 11);
  EXPECT_EQ(Leading->value(), 11);
  // Ten is more than the five characters of PSG01, so the name takes all of them and is not
  // padded.
  Leading->setValue(10);
  TypeStart("13-DEC-2026", "22:15:30.000");
  EXPECT_EQ(Dialog->OutputName(), OutFolder + "/PSG01 13-DEC-2026 22h15m30s.avi");
  // Its times come from its header, read from the file.
  ASSERT_TRUE(Dialog->RecordingStart());
  EXPECT_EQ(Dialog->RecordingStart()->AsDateTime(), RecordingStart);

  // Dropping the list down keeps the browsed file and the selection.
  Dialog->cbSelectedEDFFile->showPopup();
  Dialog->cbSelectedEDFFile->hidePopup();
  EXPECT_EQ(Dialog->cbSelectedEDFFile->count(), 2);
  EXPECT_EQ(Dialog->cbSelectedEDFFile->SelectedFile(), Short);
  Dialog->cbSelectedEDFFile->setCurrentIndex(0);
  EXPECT_EQ(Leading->maximum(), 13);
  // Going back to the long name raises the limit to 13 but leaves the value at the 10 set above.
  EXPECT_EQ(Leading->value(), 10);
}

TEST_F(VideoSyncDialogTest, CopyNeedsAVideoThatMeetsARecording) {
  // A browsed video: its duration is read from the file.
  const std::string Browsed = Folder.MakeFile("other.mp4", "other");
  Dialog->DlgOpenVideo = [&](const std::string&, std::string& Chosen) {
    Chosen = Browsed;
    return true;
  };
  ChooseBoth();
  Dialog->btnBrowseVideoFile->click();
  EXPECT_EQ(Dialog->VideoDurationMs(), 60000);
  // From 22:59:30 the minute runs to 23:00:30, past the recording's end; an overlap of 30 seconds
  // is enough. The copy takes its extension from the browsed file, hence .mp4.
  TypeStart("13-DEC-2026", "22:59:30.000");
  EXPECT_EQ(Dialog->OutputName(), OutFolder + "/PSG0123456 13-DEC-2026 22h59m30s.mp4");
  EXPECT_TRUE(Dialog->btnCopyVideoFile->isEnabled());
  // Unreadable: no copy.
  SetMediaInfoLoader([]() -> std::unique_ptr<IMediaInfoLibrary> { return nullptr; });
  // The same file is browsed for again. Clearing the selection first makes choosing it a change,
  // as a Qt combo box signals its index only when it changes.
  Dialog->cbSelectedVideoFile->setCurrentIndex(-1);
  Dialog->btnBrowseVideoFile->click();
  EXPECT_LE(Dialog->VideoDurationMs(), 0);
  EXPECT_FALSE(Dialog->btnCopyVideoFile->isEnabled());

  // After the open recording ended, a recording browsed for counts too.
  SetMediaInfoLoader([] { return std::make_unique<TMinuteMediaInfo>(); });
  Dialog->cbSelectedVideoFile->setCurrentIndex(0);
  // The open recording ended at 23:00, half an hour before this start.
  TypeStart("13-DEC-2026", "23:30:00.000");
  EXPECT_FALSE(Dialog->btnCopyVideoFile->isEnabled());
  // Runs from 23:00 to midnight, so 23:30 falls inside it and 00:30 the next day falls after it.
  const std::string Later = Recording("PSG0999.edf", 23);
  Dialog->DlgOpenEDF = [&](const std::string&, std::string& Chosen) {
    Chosen = Later;
    return true;
  };
  Dialog->btnBrowseEDFFile->click();
  EXPECT_TRUE(Dialog->btnCopyVideoFile->isEnabled());
  TypeStart("14-DEC-2026", "00:30:00.000");
  EXPECT_FALSE(Dialog->btnCopyVideoFile->isEnabled());
  // A file that is no recording has no times.
  const std::string Text = Folder.MakeFile("notes.edf", "no header");
  Dialog->DlgOpenEDF = [&](const std::string&, std::string& Chosen) {
    Chosen = Text;
    return true;
  };
  Dialog->btnBrowseEDFFile->click();
  EXPECT_FALSE(Dialog->RecordingStart());
  EXPECT_FALSE(Dialog->btnCopyEDFStartDateTime->isEnabled());
  // Without a start the edits are emptied.
  Dialog->btnCopyEDFStartDateTimeClick();
  EXPECT_FALSE(Dialog->VideoStart());
  EXPECT_TRUE(Dialog->OutputName().empty());
}

TEST_F(VideoSyncDialogTest, RecordingStartAndCalendarFillTheDate) {
  ChooseBoth();
  Dialog->btnCopyEDFStartDateTime->click();
  EXPECT_EQ(Dialog->EdtStartDate->Text(), "13-DEC-2026");
  EXPECT_EQ(Dialog->EdtStartTime->Text(), "22:00:00.000");
  EXPECT_EQ(Dialog->OutputName(), OutFolder + "/PSG0123456 13-DEC-2026 22h00m00s.avi");

  // The calendar opens at the typed date and gives the chosen one.
  TDateTime Shown = 0;
  // Replaces the modal run of the dialog, which would wait for a user. The handler has already set
  // the typed date when this is called, so Shown records it before a new date is put in and
  // accepted.
  Dialog->ExecDialog = [&](QDialog& D) {
    auto& Calendar = dynamic_cast<TFrmCalendar&>(D);
    Shown = Calendar.GetDate();
    Calendar.SetDate(EncodeDate(2027, 1, 2));
    return int(QDialog::Accepted);
  };
  Dialog->imgCalendar->click();
  EXPECT_EQ(Shown, EncodeDate(2026, 12, 13));
  EXPECT_EQ(Dialog->EdtStartDate->Text(), "02-JAN-2027");
  // Cancelled: the date stays.
  Dialog->ExecDialog = [&](QDialog&) { return int(QDialog::Rejected); };
  Dialog->imgCalendar->click();
  EXPECT_EQ(Dialog->EdtStartDate->Text(), "02-JAN-2027");
}

TEST_F(VideoSyncDialogTest, CopyAsksBeforeReplacingAndReportsErrors) {
  ChooseBoth();
  TypeStart("13-DEC-2026", "22:15:30.250");
  // Kept now, since OutputName changes once the folder is edited further down.
  const std::string Target = Dialog->OutputName();
  Dialog->btnCopyVideoFile->click();
  EXPECT_EQ(ReadAll(Target), "video bytes");
  // The target did not exist yet, so the first copy asks nothing.
  EXPECT_TRUE(Prompts.Prompts.empty());

  // The copy is a video the list takes at the typed start.
  TVideoInfoList Back;
  ASSERT_EQ(Back.AddFile(Target), 0);
  // 15 minutes and 30.25 seconds are 930.25 seconds, divided by 86400 to give days. The tolerance
  // is one millisecond, also in days, because the sum is a rounded double.
  EXPECT_NEAR(Back.Items(0).StartDateTime(), RecordingStart + (15 * 60 + 30.25) / 86400.0, 1e-3 / 86400);

  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // copy looks at the file.
  std::ofstream(Target) << "kept";
  Prompts.Answers = {mrNo};
  Dialog->btnCopyVideoFile->click();
  EXPECT_EQ(ReadAll(Target), "kept");
  ASSERT_EQ(Prompts.Prompts.size(), 1U);
  EXPECT_EQ(Prompts.Prompts[0].Text, "The file " + Target + " already exists.\r\n\r\nDo you want to replace it?");
  Prompts.Answers = {mrYes};
  Dialog->btnCopyVideoFile->click();
  EXPECT_EQ(ReadAll(Target), "video bytes");

  // A folder that does not exist.
  Prompts.Prompts.clear();
  Dialog->edtOutputFolder->setText(QString::fromStdString(OutFolder + "/missing"));
  Prompts.Answers = {mrOk};
  Dialog->btnCopyVideoFile->click();
  ASSERT_EQ(Prompts.Prompts.size(), 1U);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Copy file error");
  EXPECT_EQ(Prompts.Prompts[0].Type, TMsgDlgType::mtError);
  EXPECT_EQ(Prompts.Prompts[0].Text,
            "There was an error while copying the video file.\r\n\r\nMake sure the destination folder is exists.");
  // The failed copy does not create the folder either.
  EXPECT_FALSE(std::filesystem::exists(OutFolder + "/missing"));
}

TEST_F(VideoSyncDialogTest, CopyOntoTheVideoItselfIsRefused) {
  // A video already named with its start, in the output folder: the same name again.
  const std::string Named = Folder.MakeFile("PSG0123456 13-DEC-2026 22h15m30s.avi", "named");
  Videos.Clear();
  Videos.AddFile(Named);
  // Handed over again after the list was changed, so that the dialog offers the new entry.
  Dialog->SetVideoInfoList(&Videos);
  Dialog->SetOutputFolder(Folder.Path());
  ChooseBoth();
  TypeStart("13-DEC-2026", "22:15:30.000");
  // The rest means something only if source and target are the same path, so the test stops here
  // if they differ.
  ASSERT_EQ(Dialog->OutputName(), Named);
  Prompts.Answers = {mrOk};
  Dialog->btnCopyVideoFile->click();
  // One prompt, and it is the error: the question about replacing is not asked first.
  ASSERT_EQ(Prompts.Prompts.size(), 1U);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Copy file error");
  EXPECT_EQ(ReadAll(Named), "named");
}

TEST(FrmCalendarTest, DateAndClosing) {
  TFrmCalendar Calendar;
  // 0.75 of a day is 18:00; GetDate gives the date without it.
  Calendar.SetDate(EncodeDate(2026, 12, 13) + 0.75);
  EXPECT_EQ(Calendar.GetDate(), EncodeDate(2026, 12, 13));
  EXPECT_EQ(Calendar.Calendar->selectedDate(), QDate(2026, 12, 13));
  // A double click on a day closes with OK.
  QSignalSpy Accepted(&Calendar, &QDialog::accepted);
  // QCalendarWidget sends this signal on a double click, so emitting it stands for the mouse.
  emit Calendar.Calendar->activated(QDate(2026, 12, 14));
  EXPECT_EQ(Accepted.count(), 1);
  EXPECT_EQ(Calendar.result(), QDialog::Accepted);
  // 30 December 1899 is day 0 of a TDateTime, so 31 December is 1 and 1 January 1900 is 2.
  EXPECT_EQ(DateTimeToQDate(QDateToDateTime(QDate(1899, 12, 30))), QDate(1899, 12, 30));
  EXPECT_EQ(QDateToDateTime(QDate(1900, 1, 1)), 2.0);
}

}  // namespace
}  // namespace quorvel

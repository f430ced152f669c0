// The writing module's entry for a name the user chose: whatever writer is used, a name that stands for a file open
// in the program, one of the writer's inputs, the report template, a settings file of any layer, the site file, the
// log or one of its parts (of this program or another of Quorvel), a screen layout of the layout folder (but to the
// layout writer) is refused before anything is made, by any
// spelling (a symbolic link, a hard link, "dir/.."), also while that file is not there yet. And every call of the
// sources that creates, truncates, appends to, renames, copies, links or removes a file (WritingCalls.h) is judged
// here one by one: a chosen name written through the module with ChosenNameOptions, or placed with the reason why its
// name needs no such check; a writing call added later fails the guard until it is judged.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/FileWriter.h"
#include "foundation/log/ApplicINI.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/settings/QuorvelKeyValueId.h"
#include "foundation/settings/QuorvelOwnFiles.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "foundation/settings/SettingsFiles.h"
#include "foundation/xml/CustomXMLDOMDocument.h"
#include "testkit/FileBytes.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"
#include "WritingCalls.h"

namespace quorvel {
namespace {

namespace tb = testsupport;
namespace fs = std::filesystem;

constexpr const char* InputReason = "one of the writer's inputs";

// The program's settings, site INI, log and default report template in a temporary folder, a recording made "open"
// by a registered open-files source, and an input of the writer.
class ChosenNames : public ::testing::Test {
 protected:
  void SetUp() override {
    Env.Set("XDG_CONFIG_HOME", Dir / "config");
    Env.Set("XDG_DATA_HOME", Dir / "data");
    Env.Set("XDG_STATE_HOME", Dir / "state");
    Env.Set("QUORVEL_COMMON_APPDATA", Dir / "common");
    Env.Set("QUORVEL_SITE_INI", Dir / "Applic.INI");
    Dir.MakeFolder("common");
    Dir.MakeFolder("common/Quorvel");
    Dir.MakeFolder("out");
    Dir.MakeFile("common/Quorvel/quorvel.ini", "[Main]\r\n");
    Dir.MakeFile("common/Quorvel/ConfigurationFileLocation.ini",
                 "[Files]\r\nConfigurationFilename=" + (Dir / "common/Quorvel/quorvel.ini") + "\r\n");
    Dir.MakeFile("Applic.INI", "[ApplicationLogging]\r\nCodeSiteWriteToFile=1\r\n");
    Dir.MakeFile("sleep.fr3", "<?xml version=\"1.0\"?><QVReport/>");
    Dir.MakeFile("common/Quorvel/ReportTemplate/Other.FR3", "<?xml version=\"1.0\"?><QVReport/>");
    Dir.MakeFile("night.edf", "a recording");
    Dir.MakeFile("input.edf", "an input");
    InitializeApplicINI();
    FreeApplicationLog();
    ApplicationLog().Client().SetEnabled(false);
    CreateSettings(Dir / "common/Quorvel/quorvel.ini");
    ASSERT_TRUE(GetSettings().SetValue(kvSleepAnalysisDefaultReportTemplate, Dir / "sleep.fr3", slUser));
    RegisterOpenFiles(this, [this]() { return std::vector<std::string>{Dir / "night.edf"}; });
  }
  void TearDown() override {
    UnregisterOpenFiles(this);
    FreeSettings();
    FreeApplicationLog();
    Env.Restore();
    InitializeApplicINI();
  }

  tb::TScopedEnvironment Env;
  tb::TTempFolder Dir;
  TProtectedFiles Inputs{{Dir / "input.edf", InputReason}};
};

// A writer of a chosen name: the error it gives (empty when it wrote).
using TChosenWriter = std::function<std::string(const std::string& Name, const TProtectedFiles& Inputs)>;

std::vector<std::pair<const char*, TChosenWriter>> ChosenWriters() {
  return {
      {"TOutputFile",
       [](const std::string& Name, const TProtectedFiles& Inputs) {
         TOutputFile Out(Name, ChosenNameOptions(Inputs));
         std::string Error;
         if (!Out.Write("new") || !Out.Commit(Error)) return Error.empty() ? Out.Error() : Error;
         return std::string();
       }},
      {"WriteWholeFile",
       [](const std::string& Name, const TProtectedFiles& Inputs) {
         std::string Error;
         return WriteWholeFile(Name, "new", Error, ChosenNameOptions(Inputs)) ? std::string() : Error;
       }},
      {"TAppendFile",
       [](const std::string& Name, const TProtectedFiles& Inputs) {
         TAppendFile File(Name, ChosenNameOptions(Inputs));
         if (!File.IsOpen() || !File.Append("new\n")) return File.Error();
         return std::string();
       }},
      {"SaveTextReplacing",
       [](const std::string& Name, const TProtectedFiles& Inputs) {
         std::string Error;
         return SaveTextReplacing(Name, "new", Error, {}, &Inputs) ? std::string() : Error;
       }},
  };
}

TEST_F(ChosenNames, EveryProtectedFileIsRefusedUnderEveryNameByEveryWriter) {
  ASSERT_TRUE(GetSettings().SetValue(kvDirUserLayout, Dir / "layouts", slUser));
  const std::string Log = ApplicationLog().Client().FileNames().front();
  const std::vector<std::string> ViewerLog = ApplicationLogPartNames("quorvel");
  struct TKind {
    const char* What;
    std::string File;
    std::string Reason;
    // A file that is one of them only while it is there (a template of the template folder).
    bool OnlyWhileThere = false;
  };
  const std::vector<TKind> Kinds{
      {"open recording", Dir / "night.edf", OpenFileReason},
      {"input", Dir / "input.edf", InputReason},
      {"report template", Dir / "sleep.fr3", ReportTemplateReason},
      {"another template of the template folder", Dir / "common/Quorvel/ReportTemplate/Other.FR3",
       ListedReportTemplateReason, true},
      {"program settings", GetSettings().GetLayerFileName(slProgram), SettingsFileReason},
      {"user settings", GetSettings().GetLayerFileName(slUser), SettingsFileReason},
      {"site file", ApplicINIFileName(), SettingsFileReason},
      {"this program's log", Log, LogFileReason},
      {"the viewer's log", ViewerLog.front(), LogFileReason},
      {"a part of the viewer's log", ViewerLog.at(2), LogFileReason},
      {"a layout of the layout folder the settings name", Dir / "layouts/Night.XML", LayoutFileReason, true},
      {"a layout at the layout folder's default place", Dir / "config/Quorvel/Layout/night.xml", LayoutFileReason,
       true},
  };
  enum class TForm { Existing, Missing, Link, HardLink, UpAndBack };
  const std::vector<std::pair<const char*, TForm>> Forms{{"existing", TForm::Existing},
                                                         {"not there yet", TForm::Missing},
                                                         {"through a symbolic link", TForm::Link},
                                                         {"through a hard link", TForm::HardLink},
                                                         {"as dir/..", TForm::UpAndBack}};
  for (const TKind& Kind : Kinds) {
    for (const auto& [FormName, Form] : Forms) {
      if (Kind.OnlyWhileThere && Form == TForm::Missing) continue;
      // The protected file as the case needs it: there (with its bytes) or not.
      std::error_code Ec;
      fs::create_directories(fs::path(Kind.File).parent_path(), Ec);
      if (Form == TForm::Missing)
        fs::remove(Kind.File, Ec);
      else if (!fs::exists(Kind.File, Ec))
        tb::WriteWholeFile(Kind.File, "kept");
      std::string Name = Kind.File;
      fs::remove(Dir / "out/link", Ec);
      fs::remove(Dir / "out/hard", Ec);
      if (Form == TForm::Link) {
        fs::create_symlink(Kind.File, Dir / "out/link");
        Name = Dir / "out/link";
      } else if (Form == TForm::HardLink) {
        ASSERT_EQ(::link(Kind.File.c_str(), (Dir / "out/hard").c_str()), 0) << Kind.File;
        Name = Dir / "out/hard";
      } else if (Form == TForm::UpAndBack) {
        fs::create_directories(fs::path(Kind.File).parent_path() / "sub", Ec);
        Name = (fs::path(Kind.File).parent_path() / "sub" / ".." / fs::path(Kind.File).filename()).string();
      }
      const auto Before = tb::FolderListing(Dir.Path());
      for (const auto& [WriterName, Writer] : ChosenWriters()) {
        SCOPED_TRACE(std::string(Kind.What) + ", " + FormName + ", " + WriterName + ": " + Name);
        EXPECT_EQ(ChosenNameReason(Name, Inputs), Kind.Reason);
        const std::string Error = Writer(Name, Inputs);
        EXPECT_NE(Error.find("that file is " + Kind.Reason), std::string::npos) << Error;
        EXPECT_EQ(tb::FolderListing(Dir.Path()), Before);
      }
    }
  }
  // A name that is none of them is written by each, through a link at it too.
  fs::create_symlink(Dir / "out/linked.txt", Dir / "out/to-linked.txt");
  for (const auto& [WriterName, Writer] : ChosenWriters()) {
    SCOPED_TRACE(WriterName);
    EXPECT_EQ(Writer(Dir / "out/free.txt", Inputs), "");
    EXPECT_EQ(Writer(Dir / "out/to-linked.txt", Inputs), "");
    EXPECT_TRUE(fs::is_symlink(Dir / "out/to-linked.txt"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Dir / "out/linked.txt")));
  }
}

TEST_F(ChosenNames, AProcessWithoutSettingsKnowsTheProgramsOwnFilesAndEveryLog) {
  // A tool: no settings of its own, no log written; the program settings the viewer finds name the user settings.
  const std::string User = Dir / "config/mine.ini";
  Dir.MakeFile("common/Quorvel/quorvel.ini", "[Main]\r\nUserINIFileName=" + User + "\r\n");
  FreeSettings();
  FreeApplicationLog();
  for (const std::string& Name :
       {Dir / "common/Quorvel/quorvel.ini", User, ApplicINIFileName(), ApplicationLogPartNames("quorvel").back(),
        ApplicationLogPartNames("edf-inspect")[0], ApplicationLogPartNames("ConfigMigrator")[1]}) {
    SCOPED_TRACE(Name);
    EXPECT_FALSE(ChosenNameReason(Name).empty());
    std::string Error;
    EXPECT_FALSE(WriteWholeFile(Name, "new", Error, ChosenNameOptions()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Name)) && tb::ReadWholeFile(Name) == "new");
  }
  CreateSettings(Dir / "common/Quorvel/quorvel.ini");
}

// The layout writer says it writes layouts: it replaces a layout of the layout folder, by its name or through a link
// (which stays), and is refused at every other file of the program's own, also at a layout that is one of them too.
TEST_F(ChosenNames, TheLayoutWriterReplacesLayoutsAndNoOtherOwnFile) {
  const std::string Layout = Dir / "config/Quorvel/Layout/night.XML";
  const std::string AlsoTemplate = Dir / "config/Quorvel/Layout/sleep.xml";
  Dir.MakeFile(Layout, "an older layout");
  Dir.MakeFile(AlsoTemplate, "a template kept among the layouts");
  ASSERT_TRUE(GetSettings().SetValue(kvSleepAnalysisDefaultReportTemplate, AlsoTemplate, slUser));
  fs::create_symlink(Layout, Dir / "out/last.xml");
  const auto SaveLayout = [](const std::string& Name, bool SaysLayout) {
    TCustomXMLDOMDocument Document;
    EXPECT_TRUE(Document.LoadFromXML("<Quorvel_Layout/>"));
    Document.SetSavedAtChosenName(true, SaysLayout ? LayoutFileReason : "");
    return Document.SaveToFile(Name) ? std::string() : Document.Errors().GetText();
  };
  for (const std::string& Name : {Layout, Dir / "out/last.xml"}) {
    SCOPED_TRACE(Name);
    tb::WriteWholeFile(Layout, "an older layout");
    EXPECT_EQ(ChosenNameReason(Name, {}, LayoutFileReason), "");
    // A document that does not say it is a layout is refused like every other writer.
    EXPECT_NE(SaveLayout(Name, false).find("that file is a screen layout of Quorvel"), std::string::npos);
    EXPECT_EQ(tb::ReadWholeFile(Layout), "an older layout");
    std::string Error;
    EXPECT_TRUE(WriteWholeFile(Name, "new", Error, ChosenNameOptions({}, LayoutFileReason))) << Error;
    EXPECT_EQ(tb::ReadWholeFile(Layout), "new");
    EXPECT_EQ(SaveLayout(Name, true), "");
    EXPECT_NE(tb::ReadWholeFile(Layout).find("Quorvel_Layout"), std::string::npos);
  }
  EXPECT_TRUE(fs::is_symlink(Dir / "out/last.xml"));
  const std::vector<std::pair<std::string, std::string>> Others{
      {AlsoTemplate, ReportTemplateReason},
      {Dir / "night.edf", OpenFileReason},
      {GetSettings().GetLayerFileName(slUser), SettingsFileReason},
      {ApplicationLogPartNames("quorvel").front(), LogFileReason},
  };
  for (const auto& [Name, Reason] : Others) {
    SCOPED_TRACE(Name);
    const auto Before = tb::FolderListing(Dir.Path());
    EXPECT_EQ(ChosenNameReason(Name, {}, LayoutFileReason), Reason);
    EXPECT_NE(SaveLayout(Name, true).find("that file is " + Reason), std::string::npos);
    EXPECT_EQ(tb::FolderListing(Dir.Path()), Before);
  }
}

// The program's own files are known also where a settings layer cannot be read, as when the start has failed on it
// and shows its box: the user settings at their default place while the program settings cannot be read, and what
// the program settings name while the user settings cannot be read. Every writer of a chosen name refuses them, by
// their name and through a link, and they keep their bytes.
TEST_F(ChosenNames, TheOwnFilesAreKnownWhileASettingsLayerCannotBeRead) {
  const std::string Program = Dir / "common/Quorvel/quorvel.ini";
  const std::string User = Dir / "config/Quorvel/quorvel_user.ini";
  const std::string Named = Dir / "named/Mine.fr3";
  const std::string InFolder = Dir / "named/templates/Lab.fr3";
  const std::string DefaultLayout = Dir / "config/Quorvel/Layout/Mine.Xml";
  const std::string NamedLayout = Dir / "named/layouts/Lab.XML";
  const auto UserAFolder = [&] {
    fs::remove(User);
    Dir.MakeFolder(User);
  };
  struct TCase {
    const char* What;
    std::function<void()> Break;
    std::string Target;
    std::string Reason;
  };
  const std::vector<TCase> Cases{
      {"the program settings a folder: the user settings' default place",
       [&] {
         fs::remove(Program);
         Dir.MakeFolder(Program);
       },
       User, SettingsFileReason},
      {"the program settings a FIFO: the user settings' default place",
       [&] {
         fs::remove(Program);
         ASSERT_EQ(::mkfifo(Program.c_str(), 0600), 0);
       },
       User, SettingsFileReason},
      {"the user settings a folder: the template the program settings name", UserAFolder, Named, ReportTemplateReason},
      {"the user settings a folder: a template of the folder the program settings name", UserAFolder, InFolder,
       ListedReportTemplateReason},
      {"the program settings a folder: a layout at the layout folder's default place",
       [&] {
         fs::remove(Program);
         Dir.MakeFolder(Program);
       },
       DefaultLayout, LayoutFileReason},
      {"the user settings a folder: a layout of the folder the program settings name", UserAFolder, NamedLayout,
       LayoutFileReason},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    FreeSettings();
    fs::remove_all(Program);
    fs::remove_all(User);
    Dir.MakeFile(Program, "[SleepAnalysis]\r\nDefaultReportTemplate=" + Named + "\r\n[Directories]\r\nReportTemplate=" +
                              Dir / "named/templates" + "\r\nLayout=" + Dir / "named/layouts" + "\r\n");
    Dir.MakeFile(User, "[Main]\r\nFileVersion=2\r\n");
    if (!fs::exists(Named)) Dir.MakeFile(Named, "the named template");
    if (!fs::exists(InFolder)) Dir.MakeFile(InFolder, "a template of the folder");
    for (const std::string& Layout : {DefaultLayout, NamedLayout})
      if (!fs::exists(Layout)) Dir.MakeFile(Layout, "a layout");
    C.Break();
    // The start fails on that layer: no settings.
    EXPECT_ANY_THROW(CreateSettings(FindProgramIniFileName()));
    ASSERT_FALSE(HasSettings());
    const std::string Kept = tb::ReadWholeFile(C.Target);
    fs::remove(Dir / "out/shot.png");
    fs::create_symlink(C.Target, Dir / "out/shot.png");
    for (const std::string& Name : {C.Target, Dir / "out/shot.png"}) {
      for (const auto& [WriterName, Writer] : ChosenWriters()) {
        SCOPED_TRACE(std::string(WriterName) + ": " + Name);
        EXPECT_EQ(ChosenNameReason(Name), C.Reason);
        const std::string Error = Writer(Name, {});
        EXPECT_NE(Error.find("that file is " + C.Reason), std::string::npos) << Error;
        EXPECT_EQ(tb::ReadWholeFile(C.Target), Kept);
      }
    }
  }
  fs::remove_all(Program);
  fs::remove_all(User);
  Dir.MakeFile(Program, "[Main]\r\n");
  CreateSettings(Program);
}

// What the scan of the sources finds: every way a file is created, truncated, appended to, renamed, copied, linked or
// removed, with the text of its call; declarations, references, comments, texts and reads are no calls.
TEST(ChosenNameWriters, TheScanFindsEveryWayToWriteAFile) {
  struct TCase {
    const char* Source;
    std::vector<std::string> Calls;  // the texts found; "chosen: " in front when the module checks the name
  };
  const std::vector<TCase> Cases{
      // The C and POSIX library: writes, and the forms that only read.
      {"FILE* F = std::fopen(Name.c_str(), \"wb\"); FILE* G = fopen(Name.c_str(), \"r\");",
       {"std::fopen(Name.c_str(), \"wb\")"}},
      {"int A = ::open(N, O_WRONLY | O_CREAT, 0644); int B = ::open(N, O_RDONLY | O_CLOEXEC); int C = open(N, Flags);",
       {"::open(N, O_WRONLY | O_CREAT, 0644)", "open(N, Flags)"}},
      {"if (::rename(A, B) != 0) return ::unlink(A); ::link(A, B); symlink(A, B); ::truncate(A, 0); mkdir(D, 0700);",
       {"::rename(A, B)", "::unlink(A)", "::link(A, B)", "symlink(A, B)", "::truncate(A, 0)", "mkdir(D, 0700)"}},
      {"std::remove(Name.c_str()); Text.erase(std::remove(Text.begin(), Text.end(), '*'), Text.end());",
       {"std::remove(Name.c_str())"}},
      // The C++ library.
      {"std::ofstream Out(Name, std::ios::trunc); std::ofstream(Other) << 1; std::ifstream In(Name);",
       {"std::ofstream Out(Name, std::ios::trunc)", "std::ofstream(Other)"}},
      {"namespace disk = std::filesystem; disk::copy(A, B); std::copy(A, B, C); fs::rename(A, B); "
       "std::filesystem::remove(A); fs::remove_all(D); fs::create_directories(D); fs::copy_file(A, B); "
       "fs::create_symlink(A, B);",
       {"disk::copy(A, B)", "fs::rename(A, B)", "std::filesystem::remove(A)", "fs::remove_all(D)",
        "fs::create_directories(D)", "fs::copy_file(A, B)", "fs::create_symlink(A, B)"}},
      // Qt: files, pictures, PDF, printers, folders.
      {"QFile F(N); F.open(QIODevice::WriteOnly | QIODevice::Truncate); QFile R(N); R.open(QIODevice::ReadOnly); "
       "QFile::remove(N); F.rename(M); R.open(Mode);",
       {"F.open(QIODevice::WriteOnly | QIODevice::Truncate)", "QFile::remove(N)", "F.rename(M)", "R.open(Mode)"}},
      {"Modal->grab().save(QString::fromStdString(Name)); Painter.save(); Pixmap.save(N, \"PNG\");",
       {"Modal->grab().save(QString::fromStdString(Name))", "Pixmap.save(N, \"PNG\")"}},
      {"QSaveFile Out(N); QPdfWriter Pdf(N); QPrinter Printer; Printer.setOutputFileName(N); QDir().mkpath(D); "
       "void Print(QPrinter& P); QImageWriter W(N);",
       {"QSaveFile Out(N)", "QPdfWriter Pdf(N)", "QPrinter Printer", "Printer.setOutputFileName(N)", "QDir().mkpath(D)",
        "QImageWriter W(N)"}},
      // Our own: streams opened for writing, the module's entries, the disk calls.
      {"TFileStream Out(Name, fmCreate); TFileStream In(Name, fmOpenRead);", {"TFileStream Out(Name, fmCreate)"}},
      {"WriteWholeFile(N, T, E); if (!WriteWholeFile(N, T, E, ChosenNameOptions())) return; "
       "WriteWholeFile(N, T, E, Chosen ? ChosenNameOptions() : TWriteOptions());",
       {"WriteWholeFile(N, T, E)", "chosen: WriteWholeFile(N, T, E, ChosenNameOptions())",
        "WriteWholeFile(N, T, E, Chosen ? ChosenNameOptions() : TWriteOptions())"}},
      {"auto Out = std::make_unique<TOutputFile>(N, Options); TAppendFile Log(N, ChosenNameOptions(Inputs)); "
       "TTemporaryFile Temporary(Name); RemoveFile(N, E); RenameFile(A, B, E); DiskCall(Call);",
       {"std::make_unique<TOutputFile>(N, Options)", "chosen: TAppendFile Log(N, ChosenNameOptions(Inputs))",
        "TTemporaryFile Temporary(Name)", "RemoveFile(N, E)", "RenameFile(A, B, E)", "DiskCall(Call)"}},
      {"class TExport { TOutputFile FOutput; };", {"TOutputFile FOutput"}},
      // No calls: declarations, references, pointers, comments, texts, a tool's own class of a module name.
      {"bool WriteWholeFile(const std::string& N, std::string_view T, std::string& E); class TOutputFile; "
       "void Write(TOutputFile& Out); std::unique_ptr<TAppendFile> FFile; int64_t DiskCall(const TDiskCall& Call);",
       {}},
      {"// WriteWholeFile(N, T, E);\n/* ::unlink(N); */ const char* T = \"std::ofstream Out(N);\"; "
       "auto R = R\"x(QFile::remove(N))x\";\n#include <fstream>",
       {}},
      {"class TTemporaryFile { public: TTemporaryFile() = default; }; TTemporaryFile Temporary;", {}},
      // A stream made by make_unique or make_shared under its qualified name, or under a name of the source's own.
      {"auto Out = std::make_unique<std::ofstream>(Name, std::ios::binary); "
       "auto Both = std::make_shared<std::fstream>(Name); std::unique_ptr<std::ofstream> Held;",
       {"std::make_unique<std::ofstream>(Name, std::ios::binary)", "std::make_shared<std::fstream>(Name)"}},
      {"using TLog = std::ofstream; typedef std::basic_fstream<char> TBoth; using TAgain = TLog; "
       "using TRef = std::ofstream&; TLog Log(Name); TBoth B{Name}; auto P = std::make_unique<TAgain>(Name); "
       "void Write(TLog& To); TRef R = Log;",
       {"TLog Log(Name)", "TBoth B{Name}", "std::make_unique<TAgain>(Name)"}},
      // A file cut or grown through its Qt object, a generator that writes at the name it is given.
      {"QFile File(N); File.open(QIODevice::ReadOnly); File.resize(0); QFile* Other = &File; Other->resize(10); "
       "Lines.resize(3); QFile::resize(N, 0);",
       {"File.resize(0)", "Other->resize(10)", "QFile::resize(N, 0)"}},
      {"QSvgGenerator Svg; Svg.setFileName(QString::fromStdString(Name)); QFile F; F.setFileName(N); "
       "Writer->setFileName(N);",
       {"Svg.setFileName(QString::fromStdString(Name))", "Writer->setFileName(N)"}},
      // Another program run: whatever it writes is beyond the module's reach.
      {"std::system((\"rm \" + N).c_str()); ::system(Command); QProcess::execute(\"cp\", Args); "
       "QProcess::startDetached(P, Args); auto* Run = new QProcess(Parent); QProcess Child; QLocale::system(); "
       "popen(C, \"r\"); execvp(P, Argv); posix_spawn(&Pid, P, nullptr, nullptr, Argv, environ); "
       "void Ended(QProcess::ExitStatus Status); connect(Run, &QProcess::finished, Done);",
       {"std::system((\"rm \" + N).c_str())", "::system(Command)", "QProcess::execute(\"cp\", Args)",
        "QProcess::startDetached(P, Args)", "new QProcess(Parent)", "QProcess Child", "popen(C, \"r\")",
        "execvp(P, Argv)", "posix_spawn(&Pid, P, nullptr, nullptr, Argv, environ)"}},
      // The removal and the move of a name that the module and LinePatcher share.
      {"RemoveIfStill(Folder, Name, D, I, E); names::RemoveIfStill(AT_FDCWD, N, D, I, E, A); "
       "MoveIfStill(Folder, From, To, D, I, E);",
       {"RemoveIfStill(Folder, Name, D, I, E)", "names::RemoveIfStill(AT_FDCWD, N, D, I, E, A)",
        "MoveIfStill(Folder, From, To, D, I, E)"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Source);
    std::vector<std::string> Found;
    for (const writingcalls::TWritingCall& Call : writingcalls::FindWritingCalls(C.Source))
      Found.push_back((Call.Chosen ? "chosen: " : "") + Call.Text);
    EXPECT_EQ(Found, C.Calls);
  }
  // Names a header declares for its source: an alias of a stream, a member that is a Qt file (whose resize writes,
  // and whose setFileName only names it); without them, an unknown object's setFileName is judged.
  const std::string Header = "using TLog = std::ofstream; class TWriter { QFile FFile; };";
  const std::string Body = "TLog Out(Name); FFile.resize(0); FFile.setFileName(N);";
  const auto Texts = [](const std::vector<writingcalls::TWritingCall>& Calls) {
    std::vector<std::string> Found;
    for (const writingcalls::TWritingCall& Call : Calls) Found.push_back(Call.Text);
    return Found;
  };
  EXPECT_EQ(Texts(writingcalls::FindWritingCalls(Body, writingcalls::LearnNames({Header, Body}))),
            (std::vector<std::string>{"TLog Out(Name)", "FFile.resize(0)"}));
  EXPECT_EQ(Texts(writingcalls::FindWritingCalls(Body)), (std::vector<std::string>{"FFile.setFileName(N)"}));
}

// Every call of the sources that writes a file, judged one by one. The writing module's entries given
// ChosenNameOptions(...) as an argument are placed: the module checks the name. Every other call is placed here by
// hand: the file, the start of the call's text (as FindWritingCalls gives it), how many calls of the file start so,
// and why the name it writes needs no check of a chosen name (the program's own file, a name the program makes for
// itself, options chosen above the call) or why it is no file of the user's. A call that is not placed fails the
// test, as does a second call where one is placed, and a placed call that is gone.
TEST(ChosenNameWriters, EveryWriterOfTheSourcesIsPlaced) {
  struct TPlaced {
    const char* File;
    const char* Call;
    const char* Why;
    size_t Count = 1;
  };
  // Reasons shared by several calls.
  constexpr const char* Module = "the writing module itself";
  constexpr const char* DiskCalls = "the disk calls under the module's entries, which a test may make fail";
  constexpr const char* Stream =
      "the file stream opens what its maker names: the makers are judged where they choose "
      "a mode that writes";
  constexpr const char* Journal = "a recording's in-place save and its rollback journal, at the open file's own name";
  constexpr const char* OpenWritable = "an open file reopened for writing: a scoring file, checked at login";
  constexpr const char* Memory =
      "into a buffer in memory: the file is written from it by WriteWholeFile with "
      "ChosenNameOptions";
  constexpr const char* Printed =
      "printed through PrintPages: a print into a file is written by WriteWholeFile with "
      "ChosenNameOptions";
  constexpr const char* OwnFolder = "makes a folder of the program's own (never a file)";
  constexpr const char* Tool =
      "a demo or build helper, no part of the program: writes its own scratch files or the "
      "file its command line names";
  constexpr const char* LinePatcher =
      "LinePatcher's own swap of the file it was given (it shares no code but the removal of its own files)";
  constexpr const char* SharedRemoval =
      "the removal of a name only while it leads to the file its caller made, under the writing module and LinePatcher";
  const std::vector<TPlaced> Placed{
      // The writing module.
      {"library/foundation/FileStream.cpp", "::ftruncate(Call.Handle", DiskCalls},
      {"library/foundation/FileStream.cpp", "::unlinkat(Folder, Path, 0)", DiskCalls},
      {"library/foundation/FileStream.cpp", "::open(Call.Path, O_RDWR", DiskCalls},
      {"library/foundation/FileStream.cpp", "::renameat2(Folder, Path, Folder, Target, RENAME_NOREPLACE)", DiskCalls},
      {"library/foundation/FileStream.cpp", "::linkat(Folder, Path, Folder, Target, 0)", DiskCalls},
      {"library/foundation/FileStream.cpp", "::renameat(Folder, Path, Folder, Target)", DiskCalls},
      {"library/foundation/FileStream.cpp", "::linkat(AT_FDCWD, Handle.c_str()", DiskCalls},
      {"library/foundation/FileStream.cpp", "PerformDiskCall(Call)", DiskCalls},
      {"library/foundation/FileStream.cpp", "DiskCall(Call)", DiskCalls, 3},
      {"library/foundation/FileStream.cpp", "if (Mode == fmCreate)", Stream},
      {"library/foundation/FileStream.cpp", "::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC", Stream},
      {"library/foundation/FileStream.cpp", "if ((Mode & 3) == fmOpenWrite)", Stream},
      {"library/foundation/FileStream.cpp", "if ((Mode & 3) == fmOpenReadWrite)", Stream},
      {"library/foundation/FileStream.cpp", "OpenRegularFile(FileName, Flags, Reason)", Stream},
      {"library/foundation/FileStream.cpp", "::open(FileName.c_str(), Flags | O_NONBLOCK", Stream},
      {"library/foundation/FileWriter.cpp", "DiskCall(Call)", Module, 2},
      {"library/foundation/FileWriter.cpp", "std::make_unique<TTemporaryFile>(PartialNameOf(FFileName))", Module},
      {"library/foundation/FileWriter.cpp", "TOutputFile Out(FileName, Options)",
       "WriteWholeFile: its caller's options"},
      {"library/foundation/FileWriter.cpp", "::openat(Folder.Handle(), Leaf.c_str(), O_RDWR | O_APPEND | O_CREAT",
       "TAppendFile: a missing file made, the chosen name checked before"},
      {"library/foundation/FileWriter.cpp", "::openat(Folder.Handle(), Leaf.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW",
       "TAppendFile: the file opened where it stands, the chosen name checked before"},
      {"library/foundation/FileWriter.cpp", "::renameat(FromFolder.Handle()", "RenameFile"},
      {"library/foundation/FileWriter.cpp", "::linkat(AT_FDCWD, FileName.c_str()", "AddSecondName"},
      {"library/foundation/TemporaryFile.cpp", "DiskCall(Call)", Module, 6},
      {"library/foundation/TemporaryFile.cpp", "DiskCall(Sync)", Module},
      {"library/foundation/TemporaryFile.cpp", "::openat(FFolder, Leaf.c_str(), O_RDWR | O_CREAT | O_EXCL", Module},
      {"library/foundation/TemporaryFile.cpp", "::unlinkat(FFolder, Leaf.c_str(), 0)", Module},
      {"library/foundation/TemporaryFile.cpp", "::renameat(FFolder, FLeaf.c_str(), Folder, Leaf.c_str())", Module},
      {"library/foundation/TemporaryFile.cpp", "names::RemoveIfStill(Folder >= 0 ? Folder : AT_FDCWD", Module},
      {"library/foundation/TemporaryFile.cpp", "names::MoveIfStill(In, From.substr(Leaf)", Module},
      {"library/foundation/TemporaryFile.cpp", "MoveIfStill(FFolder, FFileName", Module},
      {"library/foundation/TemporaryFile.cpp", "names::MoveIfStill(FFolder, FLeaf, Folder, Leaf", Module},
      {"library/foundation/TemporaryFile.cpp", "RemoveIfStill(FFolder, FFileName, FDevice, FInode, Ignored)", Module},
      {"library/foundation/TemporaryFile.cpp", "RemoveIfStill(-1, FileName", Module},
      {"library/foundation/FileWriter.cpp", "RemoveIfStill(Folder.Handle(), FileName",
       "RemoveFile: the name it was asked to remove, checked to be a plain file"},
      // The one removal of a name while it leads to a given file, and the move of such a file, that the module and
      // LinePatcher share.
      {"library/platform/names/RemoveIfStill.cpp", "::renameat2(FromFolder, From.c_str()", SharedRemoval},
      {"library/platform/names/RemoveIfStill.cpp", "::renameat(FromFolder, From.c_str()", SharedRemoval},
      {"library/platform/names/RemoveIfStill.cpp", "::linkat(FromFolder, From.c_str()", SharedRemoval},
      {"library/platform/names/RemoveIfStill.cpp", "::unlinkat(Folder, Name.c_str(), 0)", SharedRemoval},
      {"library/platform/names/RemoveIfStill.cpp", "RemoveIfStill(ToFolder, To", SharedRemoval, 3},
      {"library/platform/names/RemoveIfStill.cpp", "RemoveIfStill(FromFolder, From, Device, Inode", SharedRemoval},
      {"library/foundation/TemporaryFile.cpp", "::open(FolderOf(FileName).c_str(), O_TMPFILE", Module},
      {"library/foundation/TemporaryFile.cpp", "::open(FileName.c_str(), O_RDWR | O_CREAT | O_EXCL", Module},
      {"library/foundation/settings/SettingsFiles.cpp", "WriteWholeFile(FileName, Text, Error, Options)",
       "SaveTextReplacing: ChosenNameOptions of the inputs its caller hands over for a chosen output, else the "
       "settings file its caller upgrades"},
      {"library/foundation/settings/SettingsFiles.cpp", "TOutputFile Out(Backup, Options)",
       "CopyToBackup: a backup, never written through a link"},
      {"library/foundation/settings/SettingsFiles.cpp", "AddSecondName(FileName, OldName, LinkError)",
       "KeepAsOld: a second name of the file upgraded, only while that name is free"},
      {"library/foundation/settings/SettingsFiles.cpp", "TOutputFile Out(OldName, Options)",
       "KeepAsOld: a copy made only where nothing stands"},
      // The program's own files, at their own names.
      {"library/foundation/log/ApplicationLog.cpp", "std::filesystem::create_directories(ExtractFilePath(Path), Ec)",
       OwnFolder},
      {"library/foundation/log/LogClient.cpp", "RemoveFile(PartName(FMaxParts - 1), Error)", "the log's rotation"},
      {"library/foundation/log/LogClient.cpp", "RenameFile(PartName(I - 1), PartName(I), Error)", "the log's rotation"},
      {"library/foundation/log/LogClient.cpp", "std::make_unique<TAppendFile>(FPath)", "the log"},
      {"library/foundation/settings/KeyValueStorage.cpp", "WriteWholeFile(FFileName, FIniDocument.Text(), FSaveError)",
       "a settings layer, at its own name"},
      {"library/foundation/settings/QuorvelSettingsINIStorage.cpp", "std::filesystem::create_directories(Folder, Made)",
       OwnFolder},
      {"library/foundation/settings/QuorvelSettingsINIStorage.cpp",
       "CopyToBackup(FileName, FileName + \".bak\", Error)", "the user settings' backup before their upgrade in place"},
      {"library/foundation/settings/QuorvelSettingsINIStorage.cpp",
       "SaveTextReplacing(FileName, Upgrade.NewText(), Error)", "the user settings upgraded in place"},
      {"library/recording/edf/EDFFile.cpp", "const uint16_t Mode = FReadOnly ?", Journal},
      {"library/recording/edf/EDFFile.cpp", "if (Mode == fmOpenReadWrite", Journal},
      {"library/recording/edf/AnnotationFileSave.cpp", "TOutputFile Output(File.FileName())",
       "an open annotation file written anew at its own name, which it was opened for writing at (a scoring file is "
       "checked at login)"},
      {"library/recording/edf/RollbackJournal.cpp", "DiskCall(Call)", Journal, 4},
      {"library/recording/edf/RollbackJournal.cpp", "RemoveIfStill(Folder, Path", Journal},
      {"library/recording/edf/RollbackJournal.cpp", "MoveIfStill(Folder, Journal, Target",
       "a journal that does not fit its file, kept aside under a free name of its own"},
      {"library/recording/edf/RollbackJournal.cpp", "DiskCall(Sync)", Journal, 2},
      {"library/recording/edf/RollbackJournal.cpp", "DiskCall(Opening)", Journal},
      {"library/recording/files/EDFFilesList.cpp", "OpenRegularFile(FileName, ReadOnly ? O_RDONLY : O_RDWR, Reason)",
       OpenWritable},
      {"viewer/shell/main/FrmQuorvelMain_FullVersion_Scoring.cpp",
       "OpenRegularFile(File.FileName(), ReadOnly ? O_RDONLY : O_RDWR, Reason)", OpenWritable},
      {"viewer/shell/main/FrmQuorvelMain_FullVersion_Scoring.cpp",
       "std::filesystem::create_directories(ExtractFilePath(FileName), DirError)", OwnFolder},
      {"viewer/shell/main/FrmQuorvelMain_FullVersion_Scoring.cpp",
       "TTemporaryFile Temporary(ScoringTemporaryName(FileName))",
       "a new scoring file, made exclusively and linked into place only where nothing stands"},
      {"viewer/shell/main/FrmQuorvelMain_FullVersion_Scoring.cpp", "TOutputFile Output(Target, Options)",
       "a copy of a scoring file: ChosenNameOptions for Save As, else a recovery copy under a fresh name of its own"},
      {"viewer/shell/main/FrmQuorvelMain_FullVersion_Scoring.cpp", "std::filesystem::create_directories(Folder, Ec)",
       OwnFolder},
      {"viewer/shell/main/FrmQuorvelMain_Consensus.cpp",
       "std::make_unique<TTemporaryFile>(TTemporaryName{File + \".\", \".bak\", true})",
       "the backup of the open consensus file that is replaced, under a fresh name"},
      {"viewer/shell/main/FrmQuorvelMain.cpp", "RemoveFile(PathJoin(KrelFolder, \"krelparam.txt\"), Ignored)",
       "the acquisition program's parameter file, removed at start"},
      {"viewer/shell/FindFiles.cpp", "RemoveFile(Path, Message)",
       "the trim of the layout folder: the user's old "
       "layout files the program wrote"},
      {"viewer/shell/main/ShellNames.cpp", "CopyToBackup(Source.string(), Target.string(), Error)",
       "a demo layout renamed into the layout folders"},
      {"viewer/shell/main/ShellNames.cpp", "fs::create_directories(LayoutFolder, Ec)", OwnFolder},
      {"viewer/shell/main/ShellNames.cpp", "fs::create_directories(UserTemplateFolder, Ec)", OwnFolder},
      {"viewer/shell/main/ShellNames.cpp", "fs::create_directories(TemplateFolder, Ec)", OwnFolder},
      {"viewer/display/export/TimeWindowExport.cpp", "std::filesystem::create_directory(Path, Code)",
       "the missing folders of the export's chosen name, made once every check passed (folders, never a file)"},
      {"viewer/display/export/TimeWindowExport.cpp", "::rmdir(It->c_str())",
       "an empty folder that a failed export made itself, removed again (rmdir removes nothing else)"},
      // Names the user chose, with options chosen above the call.
      {"library/foundation/xml/CustomXMLDOMDocument.cpp",
       "WriteWholeFile(FileName, Text.Text(), Error, FSavedAtChosenName ?",
       "ChosenNameOptions for a document saved at a name the user chose, else the program's own document"},
      {"library/platform/report/designer/ReportDesigner.cpp",
       "WriteWholeFile(FileName, SaveReportTemplateToText(*Report()), Error, Chosen ?",
       "ChosenNameOptions for Save As, else the template file the designer opened"},
      {"tools/config-migrator/BatchUpgrade.cpp", "CopyToBackup(CommandLine.FileName, CommandLine.FileName + \".bak\"",
       "the .bak of the file upgraded in place"},
      {"tools/config-migrator/BatchUpgrade.cpp", "SaveTextReplacing(Target, Upgrade->NewText(), Error, Hook, InPlace ?",
       "the file upgraded in place, else the output file with its input handed over (checked as chosen)"},
      {"tools/config-migrator/FrmMain.cpp", "SaveTextReplacing(Name, FNewText, Error)",
       "the file upgraded in place, after its .old"},
      {"tools/config-migrator/FrmMain.cpp", "RemoveFile(OldName, Ignored)",
       "the .old the failed save made, removed again"},
      {"viewer/display/export/ConsensusHypnogramExport.cpp", "std::make_unique<TOutputFile>(FileName, Options)",
       "ChosenNameOptions, unless kept uncommitted for the open consensus file it replaces"},
      {"viewer/display/export/EDFASCIIExport.cpp", "TOutputFile FOutput",
       "made by TAsciiOutputFile with the export's ChosenNameOptions"},
      // Outputs made in memory first.
      {"library/platform/report/ReportOutput.cpp", "Buffer.open(QIODevice::WriteOnly)", Memory},
      {"library/platform/report/ReportOutput.cpp", "QPdfWriter Writer(&Buffer)", Memory},
      {"viewer/analyses/dialogs/nlg/FrmShowSSSUhistogramPiB.cpp", "Buffer.open(QIODevice::WriteOnly)", Memory},
      {"viewer/analyses/dialogs/nlg/FrmShowSSSUhistogramPiB.cpp", "grab().save(&Buffer, \"BMP\")", Memory},
      {"library/platform/report/PrinterOutput.cpp", "Buffer.open(QIODevice::WriteOnly)", Memory},
      {"library/platform/report/PrinterOutput.cpp", "QPdfWriter Pdf(&Buffer)", Memory},
      {"viewer/shell/image/ScreenImageFile.cpp", "Buffer.open(QIODevice::WriteOnly)", Memory},
      {"viewer/shell/image/ScreenImageFile.cpp", "Image.save(&Buffer, Format)", Memory},
      // Printers: a print into a file goes through PrintPages, which writes it as a name the user chose.
      {"library/platform/report/ReportOutput.cpp", "QPrinter Printer(QPrinter::HighResolution)", Printed},
      {"viewer/shell/main/FrmQuorvelMain_Commands.cpp", "QPrinter Printer", Printed},
      {"viewer/reports/gui/reporter/EDFplusAnalysisReporter_FastReport.cpp",
       "QPrinter Printer(QPrinter::HighResolution)", Printed},
      {"viewer/analyses/dialogs/nlg/FrmShowSSSUhistogramPiB.cpp", "QPrinter Printer(QPrinter::HighResolution)",
       "the default printer, set up by no dialog: it prints into no file"},
      // Another program run.
      {"library/platform/qt/HelpFolderControl.cpp", "new QProcess(QCoreApplication::instance())",
       "the desktop's launcher (xdg-open) given the URL of a help page: it opens the page in a browser and writes no "
       "file the program names"},
      // Tools that are no part of the program.
      {"library/edf-builder/EdfBuilder.cpp", "std::fopen(Path.c_str(), \"wb\")",
       "the test and demo recordings' own writer, at the name its caller makes"},
      {"tools/demo-data/main.cpp", "std::filesystem::create_directories(Overview)", Tool},
      {"tools/demo-data/main.cpp", "std::ofstream Out(Layout", Tool},
      {"tools/display-demo/AnalysisDemo.cpp", "QTemporaryDir Folder", Tool, 2},
      {"tools/display-demo/ImportThresholdDemo.cpp", "QTemporaryDir Folder", Tool, 2},
      {"tools/display-demo/NeuroLoopGainDemo.cpp", "QTemporaryDir Folder", Tool},
      {"tools/display-demo/RespiratoryAnalysisDemo.cpp", "QTemporaryDir Folder", Tool},
      {"tools/display-demo/LabelColumnDemos.cpp", "std::filesystem::remove(FNightPath, Error)", Tool},
      {"tools/display-demo/PageDemo.cpp", "std::filesystem::create_directories(Dir)", Tool},
      {"tools/display-demo/PageDemo.cpp", "std::filesystem::rename(Partial, Path)", Tool},
      {"tools/display-demo/main.cpp", "QDir().mkpath(Folder)", Tool, 2},
      {"tools/display-demo/ExportDemo.cpp", "std::ofstream(Folder + \"/blocked\")", Tool},
      {"tools/help-keys/main.cpp", "std::ofstream Out(Partial", Tool},
      {"tools/help-keys/main.cpp", "std::rename(Partial.c_str(), argv[2])", Tool},
      {"tools/options-demo/main.cpp", "std::filesystem::create_directories(Folder / Sub)", Tool},
      {"tools/options-demo/main.cpp", "std::ofstream(ProgramIni)", Tool},
      {"tools/options-demo/main.cpp", "std::filesystem::create_directories(Folder / \"config/Quorvel\")", Tool},
      {"tools/options-demo/main.cpp", "std::ofstream((Folder / \"config/Quorvel/quorvel_user.ini\").string())", Tool},
      {"tools/options-demo/main.cpp", "std::filesystem::remove_all(Folder)", Tool},
      {"tools/report-demo/main.cpp", "fs::create_directories(Overview.parent_path())", Tool},
      {"tools/report-demo/main.cpp", "fs::rename(Overview.string() + \".part\", Overview)", Tool},
      {"tools/report-demo/main.cpp", "fs::rename(Path.string() + \".part\", Path)", Tool},
      {"tools/report-demo/main.cpp", "fs::create_directories(Templates)", Tool},
      {"tools/report-demo/main.cpp", "fs::copy_file(Shipped, Templates / TemplateName)", Tool},
      {"tools/report-demo/main.cpp", "fs::create_directories(Folder / \"export\")", Tool},
      {"tools/scoring-demo/main.cpp", "std::filesystem::create_directories(Folder)", Tool},
      {"tools/line-patcher/LinePatcher.cpp", "::unlink(Name.c_str())", LinePatcher},
      {"tools/line-patcher/LinePatcher.cpp", "names::RemoveIfStill(AT_FDCWD, Name", LinePatcher},
      {"tools/line-patcher/LinePatcher.cpp", "::mkostemp(Name.data(), O_CLOEXEC)", LinePatcher},
      {"tools/line-patcher/LinePatcher.cpp", "::link(A.c_str(), B.c_str())", LinePatcher},
      {"tools/line-patcher/LinePatcher.cpp", "::rename(A.c_str(), B.c_str())", LinePatcher},
      {"tools/line-patcher/LinePatcher.cpp", "::open(OldName.c_str(), O_WRONLY | O_CREAT | O_EXCL", LinePatcher},
  };
  // The calls of every source of the program (its tests and their kit left out), by file, with the names all of
  // them declare (an alias or a member declared in a header, used in its source).
  const fs::path Root = QUORVEL_SOURCE_DIR;
  std::map<std::string, std::string> Sources;
  for (const char* Top : {"library", "viewer", "tools"}) {
    for (const fs::directory_entry& Item : fs::recursive_directory_iterator(Root / Top)) {
      const std::string Relative = fs::relative(Item.path(), Root).generic_string();
      const std::string Ext = Item.path().extension().string();
      if (!Item.is_regular_file() || (Ext != ".cpp" && Ext != ".h" && Ext != ".hpp" && Ext != ".cc")) continue;
      if (Relative.find("/tests/") != std::string::npos || Relative.rfind("library/testkit/", 0) == 0) continue;
      std::ifstream In(Item.path());
      std::stringstream Text;
      Text << In.rdbuf();
      Sources.emplace(Relative, Text.str());
    }
  }
  std::vector<std::string> Texts;
  for (const auto& [File, Text] : Sources) Texts.push_back(Text);
  const writingcalls::TKnownNames Known = writingcalls::LearnNames(Texts);
  std::map<std::string, std::vector<writingcalls::TWritingCall>> Calls;
  for (const auto& [File, Text] : Sources) {
    std::vector<writingcalls::TWritingCall> Found = writingcalls::FindWritingCalls(Text, Known);
    if (!Found.empty()) Calls.emplace(File, std::move(Found));
  }
  // Each placed entry takes its calls; a call taken twice, or by no entry without ChosenNameOptions, fails.
  std::map<std::pair<std::string, size_t>, size_t> TakenBy;
  for (size_t P = 0; P < Placed.size(); ++P) {
    const TPlaced& Entry = Placed[P];
    SCOPED_TRACE(std::string(Entry.File) + ": " + Entry.Call);
    size_t Matched = 0;
    const auto Of = Calls.find(Entry.File);
    if (Of != Calls.end()) {
      for (size_t C = 0; C < Of->second.size(); ++C) {
        if (Of->second[C].Chosen || Of->second[C].Text.rfind(Entry.Call, 0) != 0) continue;
        ++Matched;
        const auto [It, New] = TakenBy.emplace(std::make_pair(Entry.File, C), P);
        EXPECT_TRUE(New) << "line " << Of->second[C].Line << " is placed twice";
      }
    }
    EXPECT_EQ(Matched, Entry.Count) << (Matched == 0 ? "a placed call that is gone: take it off the list"
                                                     : "calls that start so: each one must be judged");
  }
  for (const auto& [File, Found] : Calls) {
    for (size_t C = 0; C < Found.size(); ++C) {
      if (Found[C].Chosen || TakenBy.contains(std::make_pair(File, C))) continue;
      ADD_FAILURE() << File << ":" << Found[C].Line << ": a call that writes a file (" << Found[C].Way
                    << ") is not placed: " << Found[C].Text
                    << "\nWrite a name the user chose through the writing module with ChosenNameOptions(...), or "
                       "place the call in this list with the reason why its name needs no check.";
    }
  }
}

}  // namespace
}  // namespace quorvel

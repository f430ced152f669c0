// The screen that saves and restores itself as layout documents: the layout files the user
// saves and opens, and the undo steps, each of which holds the whole screen as layout text
// taken before its change.
//
// A restore runs with the history locked and inside one screen update, and releases both on
// every path. Layout files are untrusted: a file that does not load changes nothing, and a
// restore that fails is rolled back to the screen from before it (videos included) and
// leaves no step behind; when even that fails, the screen keeps at least one window and
// both errors are reported. Undo, redo and reading a layout are structural commands: while
// a page loads they abort it and run once it has unwound. A layout file read over recordings
// whose signals have changed since it was saved lets its rows follow the signal labels it
// stored where they are unambiguous, and notes the rows that read another label. GUI thread
// only.
//
// A template is a layout applied to other recordings: its files are paired with the open
// files (by name, else by the user's choice through OnMatchFiles), its signals by label, and
// the rows and windows that keep a signal are restored. A template that fails (it does not
// load, the choice is cancelled, nothing matches, the restore fails) changes nothing: the
// screen and the files from before come back and its step is withdrawn.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/DynamicArray.h"
#include "foundation/ErrorMessage.h"
#include "viewer/display/container/QVEDFPanelContainer.h"
#include "viewer/display/helpers/layout/LayoutModel.h"
#include "viewer/display/helpers/layout/LayoutStoredLabels.h"
#include "viewer/display/helpers/layout/QVEDFPanelXMLUndoRedoListItem.h"
#include "viewer/display/helpers/layout/QVXMLLayout.h"

namespace quorvel {

class TQVEDFPanelXMLLayoutContainer : public TQVEDFPanelContainer {
  Q_OBJECT

 public:
  TQVEDFPanelXMLLayoutContainer();
  ~TQVEDFPanelXMLLayoutContainer() override;

  // ---- Template events (set by the shell) ----

  // The user's choice of files for a template: LayoutFiles as the template names them,
  // OpenFiles the names of the open files (null when the template is opened on fresh
  // files), Result on entry the open files' names (applying) or empty (opening). True when
  // files were chosen: Result then holds one name per template file (empty: none); entries
  // beyond the template's files are ignored, missing ones count as empty. False cancels.
  using TMatchFilesEvent = std::function<bool(const std::string& LayoutFileName, const TDynStringArray& LayoutFiles,
                                              const TDynStringArray* OpenFiles, TDynStringArray& Result)>;
  TMatchFilesEvent OnMatchFiles;
  // Fired with the names about to be opened for a template being opened; names the handler
  // appends (continuing recordings) are opened too.
  std::function<void(TQVEDFPanelXMLLayoutContainer* Sender, TDynStringArray& Names)> OnBeforeTemplateFilesOpen;

  // ---- Virtual operations, in the design's order ----

  // Pairs the template's files with the open files (GivenMap: the pairing to start from,
  // nobody is asked) and its signals with theirs. False when the document has no
  // OpenFileList or the user cancelled the choice (Cancelled set).
  virtual bool MatchLayoutFiles(const std::string& LayoutFileName, TQVXMLLayout& Document, bool& Cancelled,
                                TDynIntegerArrayArray& SignalMap, TDynIntegerArray& FileMap,
                                const TDynIntegerArray* GivenMap);
  // Asks OnMatchFiles with the open files' names; false when it is unset or cancels.
  virtual bool DoMatchFiles(const std::string& LayoutFileName, const TDynStringArray& LayoutFiles,
                            TDynStringArray& Result);
  // Matches Document (held in memory; the file is not changed), rewrites it for the open
  // files and restores what is left of it.
  virtual bool RestoreMatchedLayout(const std::string& LayoutFileName, TQVXMLLayout& Document, TErrorMessage& Errors,
                                    bool& Cancelled, const TDynIntegerArray* GivenMap);

  // Clears Document and writes the whole screen into it; Snapshot adds the windows'
  // mouse-move options (undo steps are snapshots, files and templates are not).
  virtual void WriteLayout(TQVXMLLayout& Document, bool Snapshot);
  virtual void WriteSignalRow(TQVXMLLayout& Document, TXMLNode SignalList, bool Snapshot,
                              const TEDFCalibrationToSignalsLink& Row, int32_t W);
  virtual void WriteTimeWindow(TQVXMLLayout& Document, int32_t W, bool Snapshot);
  virtual void WriteOpenFiles(TQVXMLLayout& Document, bool Snapshot);
  virtual void WriteScreenSettings(TQVXMLLayout& Document);
  virtual void WriteVideo(TQVXMLLayout& Document);
  // The restore itself; true when Errors holds no error afterwards.
  virtual bool RestoreLayout(TQVXMLLayout& Document, TErrorMessage& Errors, bool ReadVideos, bool OrderFiles);
  virtual bool ReadTimeWindows(TQVXMLLayout& Document, TErrorMessage& Errors);
  virtual bool ReadOpenFiles(TQVXMLLayout& Document, TErrorMessage& Errors);
  virtual bool ReadSignalRows(TQVXMLLayout& Document, TXMLNode SignalList, TErrorMessage& Errors, int32_t W);
  virtual bool ReadScreenSettings(TQVXMLLayout& Document, TErrorMessage& Errors);
  virtual bool ReadVideo(TQVXMLLayout& Document, TErrorMessage& Errors);

  // ---- Layout texts and files ----

  // The screen as layout text (UTF-8).
  std::string GetLayoutText(bool Snapshot);
  // Writes the layout (no snapshot), lets the compressor shorten it, and replaces the file
  // (written beside it, then renamed). False with the reason in Errors when it fails.
  bool SaveLayout(const std::string& FileName, TErrorMessage& Errors);
  // Step "Read layout from file": loads the file and restores it with its videos, opening
  // and ordering its files. A file that does not load gives "Error reading Layout file."
  // and its reason; a failed restore is rolled back and withdraws the step.
  bool ReadLayoutFromFile(const std::string& FileName, TErrorMessage& Errors);
  // What opening the files of the last layout read from a file met: a note per file on how
  // it was opened (a save rolled back, records left out, read leniently) or why it was
  // refused, as (file name, text). Taking them empties the list.
  struct TOpeningNote {
    std::string FileName;
    std::string Text;
  };
  std::vector<TOpeningNote> TakeOpeningNotes() { return std::exchange(FOpeningNotes, {}); }
  // The rows of the last layout read from a file (when it was read) that read a signal under
  // another label than the one the layout stored for it; the rows whose stored labels name
  // other signals unambiguously followed them instead. Taking them empties the list.
  std::vector<TStoredLabelNote> TakeStoredLabelNotes() { return std::exchange(FStoredLabelNotes, {}); }
  // Called while a layout file is restored, after each time window and each row, with the
  // items done and their total; answering false cancels the restore, which then puts the
  // screen back as it was and reports "Opening the layout was cancelled.".
  std::function<bool(int64_t Done, int64_t Total)> OnRestoreProgress;
  // Whether the last ReadLayoutFromFile was cancelled through OnRestoreProgress.
  bool RestoreCancelled() const { return FRestoreCancelled; }
  // Restores a layout text (undo and redo): "XML layout is invalid." for another root.
  bool RestoreLayoutText(const std::string& Text, TErrorMessage& Errors);
  // Merges file entries with equal labels and the rows spread over them: true when it changed
  // Text.
  virtual bool CompressLayout(std::string& Text);

  // ---- Templates ----

  // Step "Apply template": the template at FileName applied to the files already open.
  bool ApplyTemplate(const std::string& FileName, bool& Cancelled, TErrorMessage& Errors);
  // Step "Open template": the user chooses the files for the template (FreshFiles: without
  // proposing the open ones), every open file closes, the chosen ones open and the template
  // is applied to them; every window then starts at the start of the files it shows.
  // Nothing is done when Errors already holds an error.
  bool OpenTemplate(const std::string& FileName, bool& Cancelled, bool FreshFiles, TErrorMessage& Errors);

  // ---- Undo ----

  std::unique_ptr<TCustomUndoRedoListItem> CreateUndoItem() override;
  // Restores the item's layout; on failure the screen from before is put back and a message
  // box "Restore layout error" lists the errors.
  void RestoreUndoItem(TObject* Item) override;
  // One step back or forward, or to entry Index of the history, as structural commands; a
  // step that cannot be restored leaves the screen and the history as they were.
  void Undo();
  void Redo();
  void GoToState(int32_t Index);

 protected:
  // What is about to replace the screen and its files.
  enum class TLayoutChange { History, ApplyTemplate, OpenTemplate };
  // Asked with the layout to come before an undo or redo step or a template changes the
  // screen; false refuses the change, which then leaves the screen, the files and the history
  // as they were and reports nothing.
  virtual bool ConfirmLayoutChange(TQVXMLLayout& Document, TLayoutChange Change);
  // The screen as plain values, written by the writers above.
  TLayoutRow GatherRow(const TEDFCalibrationToSignalsLink& Row, int32_t W) const;
  TLayoutTimeWindow GatherTimeWindow(int32_t W, bool Snapshot) const;
  // Puts the read rows onto window W.
  bool ApplySignalRows(const std::vector<TLayoutRow>& Rows, TErrorMessage& Errors, int32_t W);
  // ApplySignalRows with the window's label column frozen.
  bool ApplySignalRowsFrozen(const std::vector<TLayoutRow>& Rows, TErrorMessage& Errors, int32_t W);
  bool ApplyAnnotationSources(const TLayoutLinkedAnnotations& Annotations, TErrorMessage& Errors, int32_t Row,
                              int32_t W);
  // Pairs the unpaired template files: the user is asked (unless a map was given), the
  // files chosen are paired and opened, and the rest are paired by name with the open files.
  // False when the user cancelled.
  bool ResolveLayoutFiles(const std::string& LayoutFileName, const TDynStringArray& LayoutFiles, bool MapGiven,
                          TDynIntegerArray& FileMap);
  // OnMatchFiles for a template being opened; false when it is unset or cancels.
  bool AskTemplateFiles(const std::string& LayoutFileName, const TDynStringArray& LayoutFiles, bool FreshFiles,
                        TDynStringArray& Result);
  // The open files' names; the same with their signal labels as layout file entries.
  TDynStringArray OpenFileNames() const;
  std::vector<TLayoutFile> OpenLayoutFiles() const;

 public:
  // The index of the open file Name (the same file, however named); -1 when it is not open.
  int32_t OpenFileIndex(const std::string& Name) const;

 private:
  // Puts the screen of the layout text Before back when it differs now; when that fails,
  // its errors follow the ones in Errors.
  void RollBackTo(const std::string& Before, TErrorMessage& Errors);
  // Restores Document; when that fails, restores the layout text Before (with its videos)
  // and adds that restore's errors after the first ones.
  bool RestoreOrRollBack(TQVXMLLayout& Document, TErrorMessage& Errors, bool ReadVideos, bool OrderFiles,
                         const std::string& Before);
  // Opens and closes files as the layout lists them; false when it lists files and none
  // of them is open (then nothing was closed).
  bool MatchOpenFiles(const std::vector<std::string>& Names, bool OrderFiles);
  // The end of every restore: panels visible, at least one window, no pending scale-to-fit.
  void FinishRestore();
  // Runs one history move, putting the history back when the restore failed.
  void MoveInHistory(const std::function<void()>& Move);

  // One item of a layout file's restore is done: OnRestoreProgress is told, and when it
  // cancels, an exception ends the restore.
  void RestoreProgressStep();

  bool FRestoreFailed = false;
  std::vector<TOpeningNote> FOpeningNotes;
  // The progress of a layout file's restore (reported only for the file's own restore, never
  // for the roll-back after it).
  bool FReportRestoreProgress = false;
  bool FRestoreCancelled = false;
  // Whether the restore running compares the stored signal labels with the files (only a
  // layout file's own restore, never its roll-back), the comparison while the rows are read,
  // and its notes once that restore succeeded.
  bool FCheckStoredLabels = false;
  std::unique_ptr<TStoredLabelCheck> FStoredLabelCheck;
  std::vector<TStoredLabelNote> FStoredLabelNotes;
  int64_t FRestoreDone = 0;
  int64_t FRestoreTotal = 0;
};

}  // namespace quorvel

// A layout applied as a template to other recordings: the template's files are paired with
// the open files, its signals with the open files' signals by label, and every combination
// it stores is rewritten into the indexes of the open files. Rows and windows that keep
// nothing are dropped. The template is outside input (it travels between labs): an index
// that lies beyond its own file or label lists is unpaired, and a text that does not read
// is dropped, never read out of range.
//
// The maps: the file map has one entry per File of the template's OpenFileList (the index
// of the paired open file, or -1); the signal map one row per template file, one entry per
// stored SignalLabel (the index of the paired file's signal with that label, or -1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/DynamicArray.h"
#include "viewer/display/helpers/layout/LayoutModel.h"
#include "viewer/display/helpers/layout/QVXMLLayout.h"

namespace quorvel {

// The file name after its last "/" or "\": layouts written on other systems hold paths with
// drive letters and "\".
std::string LayoutBaseName(const std::string& FileName);

// The template's files paired with the open files, one entry per template file: a file of
// the same base name first (any case, any folder), the rest by name similarity (folder,
// extension, common part of the names). Each open file gets at most one partner.
TDynIntegerArray MatchTemplateFileNames(const TDynStringArray& TemplateFiles, const TDynStringArray& OpenFiles);
// The same for the entries of Pairing that are still negative, among the open files that no
// kept entry holds; the others stay.
TDynIntegerArray MatchTemplateFileNamesKeeping(const TDynIntegerArray& Pairing, const TDynStringArray& TemplateFiles,
                                               const TDynStringArray& OpenFiles);

// Per template file, per stored label: -1, or for a paired file the index of the first
// signal of the open file whose label equals the stored one exactly (letter case included).
// OpenLabels holds the labels of every open file in header order.
TDynIntegerArrayArray BuildSignalMap(const std::vector<TLayoutFile>& TemplateFiles, const TDynIntegerArray& FileMap,
                                     const std::vector<TDynStringArray>& OpenLabels);

// One definition rewritten into the open files' indexes; empty when it does not read, uses a
// file or signal that is unpaired, or has no weight.
std::string RemapCombination(const std::string& Text, const TDynIntegerArray& FileMap,
                             const TDynIntegerArrayArray& SignalMap);

// The sampled sources of a row: each ";" part of Combination remapped on its own, as the row
// reader reads it, with the Filter part at the same position. Parts that cannot be remapped
// go together with their filter parts.
struct TRemappedRowSources {
  std::string Combination;
  std::string Filter;
  int32_t Kept = 0;
  int32_t Parts = 0;
};
TRemappedRowSources RemapRowSources(const std::string& Combination, const std::string& Filter,
                                    const TDynIntegerArray& FileMap, const TDynIntegerArrayArray& SignalMap);

// Rewrites every TimeWindow of the document: rows keep the sources that can be remapped (a
// row without any kept sampled source loses its scale, marker, Combination and Filter, and
// its "@@" bars, which belong to the row's own signal); rows that keep no source go, windows
// that keep no row go, and the windows that stay lose their StartDateTime so that they
// start at the files' first start. The list rewritten is the first TimeWindowList of the
// document, the one a restore reads (RemapTemplateDocument rewrites a document whole).
void RemapTimeWindows(TQVXMLLayout& Document, const TDynIntegerArray& FileMap, const TDynIntegerArrayArray& SignalMap);

// Rewrites OpenFileList for the open files: unpaired entries go, paired ones get the open
// file's name, and every open file no entry is paired with is appended as the writer writes
// it.
void RemapOpenFileList(TQVXMLLayout& Document, const TDynIntegerArray& FileMap,
                       const std::vector<TLayoutFile>& OpenFiles);
// ValidPatientIDList gets Ids as its entries, DisplayedPatientID the text Displayed.
void ReplaceLayoutPatientIDs(TQVXMLLayout& Document, const TDynStringArray& Ids, const std::string& Displayed);

// The whole document for the open files: OpenFileList, the patient ids and the windows. The
// reader takes the first list of each name anywhere in the document, and a template may hide
// one inside an entry that the rewriting removes; the rewriting goes on until the lists a
// restore will read are the ones rewritten.
void RemapTemplateDocument(TQVXMLLayout& Document, const TDynIntegerArray& FileMap,
                           const TDynIntegerArrayArray& SignalMap, const std::vector<TLayoutFile>& OpenFiles,
                           const TDynStringArray& Ids, const std::string& Displayed);

// Whether the document still has a time window (an element entry of TimeWindowList).
bool LayoutHasTimeWindows(TQVXMLLayout& Document);

}  // namespace quorvel

// Reading and writing report templates. The schema has already refused unknown elements and attributes and
// values out of range when the reader runs, so the reader only converts; it still checks what the schema
// cannot (version, pictures: each must decode, and all of them together have a limit).
#include "report/template/ReportTemplate.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/FileWriter.h"
#include "foundation/TextHelpers.h"
#include "foundation/xml/CustomXMLDOMDocument.h"
#include "foundation/xml/XMLTree.h"

namespace quorvel {

namespace {

// Turns the text of a report template into the pages and data sets of a TReport, and a TReport
// back into text. Loading parses the XML, checks the root name and the schema, then lets
// TTemplateReader walk the tree into a separate report, whose content reaches the caller's report
// only when nothing threw. The reader refuses by throwing, and LoadReportTemplate turns that into
// false and an Error text. TTemplateWriter walks the other way and has to keep to the reader's
// element names, attribute names and defaults, or a saved template reads back differently. The
// file functions wrap the text ones and set the file name last.
QUORVEL_DECLARE_EXCEPTION(EReportTemplateError, Exception);

// RGB(255, 128, 0) gives "#FF8000". The buffer holds exactly these seven characters and the
// terminating zero, so a longer format needs a larger one.
std::string ColorText(TColor Color) {
  char Text[8];
  std::snprintf(Text, sizeof(Text), "#%02X%02X%02X", GetRValue(Color), GetGValue(Color), GetBValue(Color));
  return Text;
}

// The reverse of ColorText: "#FF8000" is cut at offsets 1, 3 and 5 into FF, 80 and 00. A text of
// any other length, such as the empty one of an absent attribute, gives Default. The pairs are
// expected to be hex digits, as std::stoi throws on a pair that starts with none.
TColor ColorOfText(const std::string& Text, TColor Default) {
  if (Text.size() != 7) return Default;
  const auto Byte = [&Text](size_t Offset) {
    return static_cast<uint8_t>(std::stoi(Text.substr(Offset, 2), nullptr, 16));
  };
  return RGB(Byte(1), Byte(3), Byte(5));
}

// Formats with the English settings that TTemplateReader::Number parses with, so a template does
// not depend on the decimal separator of the machine that wrote it.
std::string NumberText(double Value) { return FloatToStr(Value, EnglishFormatSettings()); }

// Reads one template: FImagesBytes adds up over the life of the object and is not set back by
// Read, so each load takes a new reader.
class TTemplateReader {
 public:
  explicit TTemplateReader(TXMLTree& Tree) : FTree(Tree) {}

  void Read(TReport& Report) {
    TXMLNode Root = FTree.GetDocumentElement();
    int64_t Version = 0;
    // An absent version arrives as an empty text, which is no number, and is refused like one
    // above ReportTemplateVersion. Lower numbers pass this check.
    if (!TryStrToInt64(Attribute(Root, "version", ""), Version) || Version > ReportTemplateVersion) {
      throw EReportTemplateError("The template has version " + Attribute(Root, "version", "") +
                                 "; this program reads version " + std::to_string(ReportTemplateVersion));
    }
    // The data page is added first and so is page 0, whatever the order of the elements.
    // TTemplateWriter::Write counts on this when it takes the data page's name from index 0 and
    // the printed pages from index 1 on.
    Report.Clear();
    TReportPage& DataPage = Report.AddPage();
    DataPage.SetName("Data");
    for (TXMLNode Node = FTree.GetFirstChild(Root, NODE_ELEMENT); Node != nullptr;
         Node = FTree.GetNextSibling(Node, NODE_ELEMENT)) {
      const std::string Name = XMLNodeName(Node);
      if (Name == "DataPage") {
        DataPage.SetName(Attribute(Node, "name", "Data"));
        ReadDataSets(Node, Report);
      } else if (Name == "Page") {
        ReadPage(Node, Report.AddPage());
      }
    }
  }

 private:
  std::string Attribute(TXMLNode Node, const std::string& Name, const std::string& Default) {
    return FTree.GetAttributeValue(Node, Name, Default);
  }

  // An absent or empty attribute gives Default, while a text that is there but does not parse
  // throws instead of falling back to it, so a damaged number is not taken for a missing one.
  double Number(TXMLNode Node, const std::string& Name, double Default) {
    const std::string Text = Attribute(Node, Name, "");
    double Value = Default;
    if (!Text.empty() && !TryStrToFloat(Text, Value, EnglishFormatSettings())) {
      throw EReportTemplateError("Invalid number \"" + Text + "\" in " + Name);
    }
    return Value;
  }

  // Accepts both spellings of true that XML Schema has for a boolean, "true" and "1"; any other
  // text that is not empty counts as false, even where Default is true.
  bool Boolean(TXMLNode Node, const std::string& Name, bool Default) {
    const std::string Text = Attribute(Node, Name, "");
    if (Text.empty()) return Default;
    return Text == "true" || Text == "1";
  }

  void ReadDataSets(TXMLNode DataPage, TReport& Report) {
    for (TXMLNode Node = FTree.GetFirstChild(DataPage, NODE_ELEMENT); Node != nullptr;
         Node = FTree.GetNextSibling(Node, NODE_ELEMENT)) {
      const std::string Name = Attribute(Node, "name", "");
      if (XMLNodeName(Node) == "TableDataSet") {
        Report.AddDBDataSet(Name);
        continue;
      }
      // Every element other than TableDataSet is taken as a user data set, so a further kind of
      // data set needs its own branch before this line. Only user data sets carry a field list in
      // the template.
      TReportUserDataSet& DataSet = Report.AddUserDataSet(Name);
      for (TXMLNode Field = FTree.GetFirstChild(Node, NODE_ELEMENT); Field != nullptr;
           Field = FTree.GetNextSibling(Field, NODE_ELEMENT)) {
        DataSet.Fields().push_back(Attribute(Field, "name", ""));
      }
    }
  }

  void ReadPage(TXMLNode Node, TReportPage& Page) {
    Page.SetName(Attribute(Node, "name", ""));
    // The page's own initial values serve as defaults, so a template without sizes gets the A4
    // page and the margins set in TReportPage, and those numbers stand in one place.
    Page.Width = Number(Node, "width", Page.Width);
    Page.Height = Number(Node, "height", Page.Height);
    Page.LeftMargin = Number(Node, "leftMargin", Page.LeftMargin);
    Page.TopMargin = Number(Node, "topMargin", Page.TopMargin);
    Page.RightMargin = Number(Node, "rightMargin", Page.RightMargin);
    Page.BottomMargin = Number(Node, "bottomMargin", Page.BottomMargin);
    for (TXMLNode BandNode = FTree.GetFirstChild(Node, NODE_ELEMENT); BandNode != nullptr;
         BandNode = FTree.GetNextSibling(BandNode, NODE_ELEMENT)) {
      auto Band = std::make_unique<TReportBand>();
      ReadBand(BandNode, *Band);
      Page.Bands.push_back(std::move(Band));
    }
  }

  void ReadBand(TXMLNode Node, TReportBand& Band) {
    Band.SetName(Attribute(Node, "name", ""));
    // An unknown kind is refused rather than left at the bkMasterData that a new band starts with,
    // which would make the band print as data rows.
    if (!ReportBandKindFromName(Attribute(Node, "kind", ""), Band.Kind)) {
      throw EReportTemplateError("Unknown band kind \"" + Attribute(Node, "kind", "") + "\"");
    }
    Band.Height = Number(Node, "height", 0);
    Band.Visible = Attribute(Node, "visible", "");
    Band.DataSet = Attribute(Node, "dataSet", "");
    Band.RowCount = StrToIntDef(Attribute(Node, "rowCount", "0"), 0);
    Band.Condition = Attribute(Node, "condition", "");
    for (TXMLNode ObjectNode = FTree.GetFirstChild(Node, NODE_ELEMENT); ObjectNode != nullptr;
         ObjectNode = FTree.GetNextSibling(ObjectNode, NODE_ELEMENT)) {
      Band.Objects.push_back(ReadObject(ObjectNode));
    }
  }

  // Each branch creates the object of its kind and reads what only that kind has; the name,
  // rectangle and visible expression follow once for all of them at the end. A branch therefore
  // has to set Object, which is used there without a null check.
  std::unique_ptr<TReportObject> ReadObject(TXMLNode Node) {
    const std::string Kind = XMLNodeName(Node);
    std::unique_ptr<TReportObject> Object;
    if (Kind == "Memo") {
      auto Memo = std::make_unique<TReportMemo>();
      Memo->Text = Attribute(Node, "text", "");
      Memo->Font.Name = Attribute(Node, "fontName", Memo->Font.Name);
      // Without a fontSize the memo gets 10 points, which comes to the same 13 pixels that
      // TReportFont starts with.
      Memo->Font.Height = ReportFontHeightOfPoints(Number(Node, "fontSize", 10));
      Memo->Font.Bold = Boolean(Node, "bold", false);
      Memo->Font.Italic = Boolean(Node, "italic", false);
      Memo->Font.Underline = Boolean(Node, "underline", false);
      Memo->Font.Color = ColorOfText(Attribute(Node, "fontColor", ""), clBlack);
      Memo->WordWrap = Boolean(Node, "wordWrap", true);
      Memo->AutoSize = Boolean(Node, "autoSize", false);
      Memo->Stretch = Boolean(Node, "stretch", false);
      Memo->Underlines = Boolean(Node, "underlines", false);
      Memo->Frame = Attribute(Node, "frame", "");
      Memo->FrameWidth = Number(Node, "frameWidth", 1);
      Memo->FrameColor = ColorOfText(Attribute(Node, "frameColor", ""), clBlack);
      const std::string Align = Attribute(Node, "hAlign", "Left");
      Memo->HAlign = Align == "Center"  ? TReportHAlign::haCenter
                     : Align == "Right" ? TReportHAlign::haRight
                                        : TReportHAlign::haLeft;
      Object = std::move(Memo);
    } else if (Kind == "Picture") {
      auto Picture = std::make_unique<TReportPicture>();
      Picture->TagStr = Attribute(Node, "tagStr", "");
      Picture->Resource = Attribute(Node, "resource", "");
      Picture->AutoSize = Boolean(Node, "autoSize", false);
      Picture->Stretch = Boolean(Node, "stretch", true);
      const std::string Data = FTree.GetNodeText(Node, "");
      // Trim only decides whether there is any data: an element with nothing but blanks and line
      // breaks is a picture without an embedded image, not a damaged one.
      if (!Trim(Data).empty()) {
        std::string Bytes;
        std::string Error;
        // The steps share Error: a failure here skips FromBytes and leaves Png null, and a failure
        // there returns null with its own reason. Both end at the one throw below, which adds the
        // picture's name.
        if (!DecodeReportBase64(Data, Bytes)) Error = "The picture data is not Base64";
        std::shared_ptr<const TReportPngImage> Png;
        if (Error.empty()) Png = TReportPngImage::FromBytes(std::move(Bytes), Error);
        if (Png != nullptr) {
          // Counts decoded memory, not file size, over all pictures read so far. With images of
          // 1000 × 1000 pixels at 8 bits, 4,000,000 bytes each, 33 of them make 132,000,000 and
          // stay below the limit of 134,217,728; the 34th brings 136,000,000 and is refused.
          FImagesBytes += Png->DecodedBytes();
          if (FImagesBytes > MaxReportImagesTotalBytes) {
            Error = "The pictures of the template need more than " +
                    std::to_string(MaxReportImagesTotalBytes / (int64_t{1024} * 1024)) + " MB once decoded";
          }
          Picture->Image = std::move(Png);
        }
        if (!Error.empty()) throw EReportTemplateError("Picture \"" + Attribute(Node, "name", "") + "\": " + Error);
      }
      Object = std::move(Picture);
    } else if (Kind == "Line") {
      auto Line = std::make_unique<TReportLine>();
      Line->DoubleLine = Boolean(Node, "double", false);
      Line->BandWidth = Boolean(Node, "bandWidth", false);
      Line->LineWidth = Number(Node, "lineWidth", 1);
      Line->Color = ColorOfText(Attribute(Node, "color", ""), clBlack);
      Object = std::move(Line);
    } else if (Kind == "Chart") {
      auto Chart = std::make_unique<TReportChart>();
      Chart->ChartKind =
          Attribute(Node, "kind", "Bars") == "StepLine" ? TReportChartKind::ckStepLine : TReportChartKind::ckBars;
      Chart->DataSet = Attribute(Node, "dataSet", "");
      Chart->XField = Attribute(Node, "xField", "");
      Chart->YField = Attribute(Node, "yField", "");
      Chart->Color = ColorOfText(Attribute(Node, "color", ""), clBlack);
      Chart->Axes = Boolean(Node, "axes", false);
      Object = std::move(Chart);
    } else {
      throw EReportTemplateError("Unknown object \"" + Kind + "\"");
    }
    // The attributes that every kind of object has. WriteObject writes the same six after its
    // switch.
    Object->SetName(Attribute(Node, "name", ""));
    Object->Left = Number(Node, "left", 0);
    Object->Top = Number(Node, "top", 0);
    Object->Width = Number(Node, "width", 0);
    Object->Height = Number(Node, "height", 0);
    Object->Visible = Attribute(Node, "visible", "");
    return Object;
  }

  // Held by reference, so the tree has to outlive the reader.
  TXMLTree& FTree;
  // The embedded pictures read so far, decoded.
  int64_t FImagesBytes = 0;
};

// Builds the tree that TTemplateReader reads. An attribute may be left out only where the reader's
// default for it equals the value left out.
class TTemplateWriter {
 public:
  explicit TTemplateWriter(TXMLTree& Tree) : FTree(Tree) {}

  void Write(const TReport& Report) {
    TXMLNode Root = FTree.AddElement(FTree.Document(), "QVReport");
    FTree.SetAttribute(Root, "version", std::to_string(ReportTemplateVersion));
    TXMLNode DataPage = FTree.AddElement(Root, "DataPage");
    // A report without pages writes a DataPage without a name, which is read back as "Data".
    if (!Report.Pages().empty()) FTree.SetAttribute(DataPage, "name", Report.Pages()[0]->Name());
    for (const auto& DataSet : Report.DataSets()) {
      // Only user data sets are told apart by type; any other data set is written as a
      // TableDataSet with nothing but its name.
      if (const auto* User = dynamic_cast<const TReportUserDataSet*>(DataSet.get())) {
        TXMLNode Node = FTree.AddElement(DataPage, "UserDataSet");
        FTree.SetAttribute(Node, "name", User->Name());
        for (const auto& Field : User->Fields()) FTree.SetAttribute(FTree.AddElement(Node, "Field"), "name", Field);
      } else {
        FTree.SetAttribute(FTree.AddElement(DataPage, "TableDataSet"), "name", DataSet->Name());
      }
    }
    // Starts at 1 because page 0 is the data page, already written as the DataPage element;
    // writing it here too would add an empty page with every save and load.
    for (size_t Index = 1; Index < Report.Pages().size(); ++Index) WritePage(Root, *Report.Pages()[Index]);
  }

 private:
  // Leaves out an attribute whose value is empty. Where an attribute has to appear even when
  // empty, such as a memo's text or a chart's dataSet, the code calls FTree.SetAttribute directly.
  void Set(TXMLNode Node, const std::string& Name, const std::string& Value) {
    if (!Value.empty()) FTree.SetAttribute(Node, Name, Value);
  }
  void SetBoolean(TXMLNode Node, const std::string& Name, bool Value) {
    FTree.SetAttribute(Node, Name, Value ? "true" : "false");
  }

  void WritePage(TXMLNode Root, const TReportPage& Page) {
    TXMLNode Node = FTree.AddElement(Root, "Page");
    Set(Node, "name", Page.Name());
    Set(Node, "width", NumberText(Page.Width));
    Set(Node, "height", NumberText(Page.Height));
    Set(Node, "leftMargin", NumberText(Page.LeftMargin));
    Set(Node, "topMargin", NumberText(Page.TopMargin));
    Set(Node, "rightMargin", NumberText(Page.RightMargin));
    Set(Node, "bottomMargin", NumberText(Page.BottomMargin));
    for (const auto& Band : Page.Bands) {
      TXMLNode BandNode = FTree.AddElement(Node, "Band");
      Set(BandNode, "kind", ReportBandKindName(Band->Kind));
      FTree.SetAttribute(BandNode, "name", Band->Name());
      Set(BandNode, "height", NumberText(Band->Height));
      Set(BandNode, "visible", Band->Visible);
      Set(BandNode, "dataSet", Band->DataSet);
      // Zero is what the reader assumes without the attribute, so it need not be written.
      if (Band->RowCount != 0) Set(BandNode, "rowCount", std::to_string(Band->RowCount));
      Set(BandNode, "condition", Band->Condition);
      for (const auto& Object : Band->Objects) WriteObject(BandNode, *Object);
    }
  }

  void WriteObject(TXMLNode Band, const TReportObject& Object) {
    // Stays null for a kind without a case, and the common attributes below would then be set on
    // no element. A new object kind needs a case here and a branch in TTemplateReader::ReadObject.
    // The casts in the cases rely on each class passing its own kind to the TReportObject
    // constructor.
    TXMLNode Node = nullptr;
    switch (Object.Kind()) {
      case TReportObjectKind::okMemo: {
        const auto& Memo = static_cast<const TReportMemo&>(Object);
        Node = FTree.AddElement(Band, "Memo");
        FTree.SetAttribute(Node, "text", Memo.Text);
        Set(Node, "fontName", Memo.Font.Name);
        // The file holds points while the memo holds pixels, and ReportFontSizeOfHeight picks
        // points that lead back to the same height, so repeated saving and loading does not let
        // the font drift.
        Set(Node, "fontSize", NumberText(ReportFontSizeOfHeight(Memo.Font.Height)));
        SetBoolean(Node, "bold", Memo.Font.Bold);
        SetBoolean(Node, "italic", Memo.Font.Italic);
        SetBoolean(Node, "underline", Memo.Font.Underline);
        Set(Node, "fontColor", ColorText(Memo.Font.Color));
        SetBoolean(Node, "wordWrap", Memo.WordWrap);
        SetBoolean(Node, "autoSize", Memo.AutoSize);
        SetBoolean(Node, "stretch", Memo.Stretch);
        SetBoolean(Node, "underlines", Memo.Underlines);
        Set(Node, "frame", Memo.Frame);
        Set(Node, "frameWidth", NumberText(Memo.FrameWidth));
        Set(Node, "frameColor", ColorText(Memo.FrameColor));
        Set(Node, "hAlign",
            Memo.HAlign == TReportHAlign::haCenter  ? "Center"
            : Memo.HAlign == TReportHAlign::haRight ? "Right"
                                                    : "Left");
        break;
      }
      case TReportObjectKind::okPicture: {
        const auto& Picture = static_cast<const TReportPicture&>(Object);
        const auto* Png = dynamic_cast<const TReportPngImage*>(Picture.Image.get());
        // The stored file bytes are encoded as they are, without drawing or compressing the image
        // again. An image of another class, or none, leaves the element without text, which the
        // reader takes as no embedded picture.
        Node = FTree.AddElement(Band, "Picture", Png != nullptr ? EncodeReportBase64(Png->Bytes()) : std::string());
        Set(Node, "tagStr", Picture.TagStr);
        Set(Node, "resource", Picture.Resource);
        SetBoolean(Node, "autoSize", Picture.AutoSize);
        SetBoolean(Node, "stretch", Picture.Stretch);
        break;
      }
      case TReportObjectKind::okLine: {
        const auto& Line = static_cast<const TReportLine&>(Object);
        Node = FTree.AddElement(Band, "Line");
        SetBoolean(Node, "double", Line.DoubleLine);
        SetBoolean(Node, "bandWidth", Line.BandWidth);
        Set(Node, "lineWidth", NumberText(Line.LineWidth));
        Set(Node, "color", ColorText(Line.Color));
        break;
      }
      case TReportObjectKind::okChart: {
        const auto& Chart = static_cast<const TReportChart&>(Object);
        Node = FTree.AddElement(Band, "Chart");
        Set(Node, "kind", Chart.ChartKind == TReportChartKind::ckStepLine ? "StepLine" : "Bars");
        FTree.SetAttribute(Node, "dataSet", Chart.DataSet);
        Set(Node, "xField", Chart.XField);
        FTree.SetAttribute(Node, "yField", Chart.YField);
        Set(Node, "color", ColorText(Chart.Color));
        // Written only when true; an absent axes attribute reads as false.
        if (Chart.Axes) SetBoolean(Node, "axes", true);
        break;
      }
    }
    FTree.SetAttribute(Node, "name", Object.Name());
    Set(Node, "left", NumberText(Object.Left));
    Set(Node, "top", NumberText(Object.Top));
    Set(Node, "width", NumberText(Object.Width));
    Set(Node, "height", NumberText(Object.Height));
    Set(Node, "visible", Object.Visible);
  }

  TXMLTree& FTree;
};

}  // namespace

namespace {

// A reason as one line of text: the parser's and the schema's messages come one a line, each ended by a line end;
// a box and a terminal show them joined by "; ".
std::string OneLine(const std::string& Text) {
  std::string Line;
  // Set by a line end and acted on only when the next character comes. Thus "a\r\n\r\nb\n" becomes
  // "a; b": a run of line ends gives one separator, and those at the start or the end give none.
  bool Break = false;
  for (const char C : Text) {
    if (C == '\r' || C == '\n') {
      Break = true;
      continue;
    }
    if (Break && !Line.empty()) Line += "; ";
    Break = false;
    Line += C;
  }
  return Line;
}

}  // namespace

bool LoadReportTemplate(TReport& Report, const std::string& Text, std::string& Error) {
  Error.clear();
  TXMLTree Tree;
  if (!Tree.LoadFromXML(Text)) {
    Error = "The report template is no readable XML: " + OneLine(Tree.Errors().GetText());
    return false;
  }
  const std::string RootName = XMLNodeName(Tree.GetDocumentElement());
  // Checked before the schema so that a file of another kind gets a message naming its root
  // element instead of a list of schema errors.
  if (RootName != "QVReport") {
    Error = "The file is not a report template of this program (its root element is \"" + RootName +
            "\"); templates of other report programs cannot be read";
    return false;
  }
  std::string Reason;
  // Has to come before the reader, which converts values on the assumption that the schema has
  // already limited them.
  if (!ValidateXMLWithSchema(Text, QVReportSchema, Reason)) {
    Error = "The report template is invalid: " + OneLine(Reason);
    return false;
  }
  // The reader clears and fills this report, not the caller's, so a throw halfway through, say at
  // a damaged picture on the last page, leaves Report as it was.
  TReport Loaded;
  try {
    TTemplateReader(Tree).Read(Loaded);
  } catch (const Exception& E) {
    Error = "The report template is invalid: " + E.Message();
    return false;
  }
  Report.TakeContent(Loaded);
  return true;
}

bool LoadReportTemplateFromFile(TReport& Report, const std::string& FileName, std::string& Error) {
  std::ifstream File(FileName, std::ios::binary);
  if (!File) {
    Error = "Cannot open the report template \"" + FileName + "\"";
    return false;
  }
  std::string Text;
  char Buffer[65536];
  // The last, shorter block makes read fail but still has a count, so the count keeps the loop
  // going for it. A file of 100,000 bytes comes as 65,536, then 34,464, then 0, which ends the
  // loop.
  while (File.read(Buffer, sizeof(Buffer)) || File.gcount() > 0) {
    Text.append(Buffer, static_cast<size_t>(File.gcount()));
    // Checked after each block, so a huge file is given up at most one block past the limit
    // instead of being read whole first.
    if (Text.size() > MaxXMLDocumentBytes) {
      Error = "The report template \"" + FileName + "\" is too large";
      return false;
    }
  }
  if (!LoadReportTemplate(Report, Text, Error)) {
    Error = FileName + ": " + Error;
    return false;
  }
  // Only after a successful load, so a refused file leaves the report with its former name as well
  // as its former content.
  Report.SetFileName(FileName);
  return true;
}

int64_t ReportEmbeddedPicturesBytes(const TReport& Report) {
  int64_t Bytes = 0;
  for (const auto& Page : Report.Pages()) {
    for (const auto& Band : Page->Bands) {
      for (const auto& Object : Band->Objects) {
        const auto* Picture = dynamic_cast<const TReportPicture*>(Object.get());
        // Counts once per picture object, even if two of them share an image: each is saved with
        // its own copy of the data and counted again by the reader. The casts give null for other
        // objects, pictures without an image and images that are not PNG, which add nothing.
        const auto* Png = Picture != nullptr ? dynamic_cast<const TReportPngImage*>(Picture->Image.get()) : nullptr;
        if (Png != nullptr) Bytes += Png->DecodedBytes();
      }
    }
  }
  return Bytes;
}

std::string SaveReportTemplateToText(const TReport& Report) {
  TXMLTree Tree;
  TTemplateWriter(Tree).Write(Report);
  return Tree.GetXML();
}

bool SaveReportTemplateToFile(TReport& Report, const std::string& FileName, std::string& Error) {
  std::string WriteError;
  // A new template's name is one the user chose.
  if (!WriteWholeFile(FileName, SaveReportTemplateToText(Report), WriteError, ChosenNameOptions())) {
    Error = "Cannot write the report template: " + WriteError;
    return false;
  }
  // Reached only when the file was written, so after a failed save the report still goes by its
  // former file name.
  Report.SetFileName(FileName);
  return true;
}

}  // namespace quorvel

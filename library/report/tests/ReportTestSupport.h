// Shared by the report layer's tests: the template files of tests/templates, a report over them with a
// filled "Rows" data set, the variables the templates ask for, and PNG files made piece by piece.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report/model/Report.h"
#include "report/template/ReportTemplate.h"

namespace quorvel::reporttest {

inline std::string ReadTemplateFile(const std::string& Name) {
  std::ifstream File(std::string(QUORVEL_REPORT_TEMPLATES_DIR) + "/" + Name, std::ios::binary);
  std::stringstream Text;
  Text << File.rdbuf();
  return Text.str();
}

struct TRow {
  std::string Name;
  double Value = 0;
  std::string Group;
};

// Gives the user data set Rows the rows and a callback that reads them at the data set's current row.
inline void FillRows(TReport& Report, const std::vector<TRow>& Rows) {
  auto* DataSet = dynamic_cast<TReportUserDataSet*>(Report.FindDataSet("Rows"));
  ASSERT_NE(DataSet, nullptr);
  DataSet->SetRangeEndCount(static_cast<int32_t>(Rows.size()));
  DataSet->SetOnGetValue([DataSet, Rows](const std::string& Field, TVariant& Value) {
    const TRow& Row = Rows.at(static_cast<size_t>(DataSet->RecNo()));
    if (Field == "Name") Value = Row.Name;
    if (Field == "Value") Value = Row.Value;
    if (Field == "Group") Value = Row.Group;
  });
}

// The template Name loaded, with the variables and the compact-mode function the templates use.
inline void LoadTestReport(TReport& Report, const std::string& Name, bool Compact = true) {
  std::string Error;
  ASSERT_TRUE(LoadReportTemplate(Report, ReadTemplateFile(Name), Error)) << Name << ": " << Error;
  Report.Variables().AddVariable("Patient", "Patient", std::string("'Doe, J. [test] <x>'"));
  Report.Variables().AddVariable("Report", "RowCount", int32_t{3});
  Report.Variables().AddVariable("Report", "ShowRows", std::string("'yes'"));
  Report.Variables().AddVariable("Report", "Kind", std::string("'data'"));
  Report.Variables().AddVariable("Report", "Tricky", std::string("'[<Kind>] and ''quotes'''"));
  Report.AddFunction("Custom", "function IsReportModeCompact: Boolean",
                     [Compact](const std::string&, const std::vector<TVariant>&) { return TVariant{Compact}; });
}

inline const std::vector<TRow>& ThreeRows() {
  static const std::vector<TRow> Rows = {{"Alpha", 1.25, "A"}, {"Beta", 2.5, "A"}, {"Gamma", -3, "B"}};
  return Rows;
}

// A PNG chunk: length, type, data and checksum.
inline std::string PngChunk(const std::string& Type, const std::string& Data) {
  std::string Chunk;
  const auto Put32 = [&Chunk](uint32_t V) {
    for (int Shift = 24; Shift >= 0; Shift -= 8) Chunk.push_back(static_cast<char>((V >> Shift) & 0xFF));
  };
  Put32(static_cast<uint32_t>(Data.size()));
  Chunk += Type + Data;
  uLong Crc = crc32(0, reinterpret_cast<const Bytef*>(Chunk.data() + 4), static_cast<uInt>(Chunk.size() - 4));
  Put32(static_cast<uint32_t>(Crc));
  return Chunk;
}

inline std::string Deflated(const std::string& Raw) {
  uLongf Size = compressBound(static_cast<uLong>(Raw.size()));
  std::string Out(Size, '\0');
  compress2(reinterpret_cast<Bytef*>(Out.data()), &Size, reinterpret_cast<const Bytef*>(Raw.data()),
            static_cast<uLong>(Raw.size()), 9);
  Out.resize(Size);
  return Out;
}

// A PNG file in its parts. Without Raw, the image data is Height rows of zeros (filter 0) of the size the
// header gives for a plain (not interlaced) image; without Idat, Raw deflated. IdatPieces 0 leaves the image
// data out.
struct TPngParts {
  uint32_t Width = 3;
  uint32_t Height = 2;
  uint8_t Depth = 8;
  uint8_t ColorType = 6;
  uint8_t Interlace = 0;
  std::string Before;  // chunks between the header and the image data
  std::string Raw;
  std::string Idat;
  size_t IdatPieces = 1;
  std::string Between;  // chunks between the first and the other pieces of the image data
  bool End = true;

  std::string RowsOfZeros() const {
    static const int Channels[] = {1, 0, 3, 1, 2, 0, 4};
    const uint64_t RowBytes = (uint64_t{Width} * Channels[ColorType % 7] * Depth + 7) / 8;
    return std::string(static_cast<size_t>((RowBytes + 1) * Height), '\0');
  }

  std::string Bytes() const {
    std::string Header;
    for (const uint32_t V : {Width, Height}) {
      for (int Shift = 24; Shift >= 0; Shift -= 8) Header.push_back(static_cast<char>((V >> Shift) & 0xFF));
    }
    Header += {static_cast<char>(Depth), static_cast<char>(ColorType), 0, 0, static_cast<char>(Interlace)};
    std::string Png("\x89PNG\r\n\x1A\n", 8);
    Png += PngChunk("IHDR", Header) + Before;
    const std::string Data = !Idat.empty() ? Idat : Deflated(Raw.empty() ? RowsOfZeros() : Raw);
    const size_t Piece = IdatPieces == 0 ? Data.size() : (Data.size() + IdatPieces - 1) / IdatPieces;
    for (size_t Pos = 0; IdatPieces > 0 && Pos < Data.size(); Pos += Piece) {
      if (Pos > 0) Png += Between;
      Png += PngChunk("IDAT", Data.substr(Pos, Piece));
    }
    if (End) Png += PngChunk("IEND", "");
    return Png;
  }
};

}  // namespace quorvel::reporttest

// hhgmake's reading of its input: CSV rows, JSON lines, the code page on
// the way back, and the rows that span lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "program/dump/record.h"
#include "program/dump/version.h"
#include "program/make/code_page_text.h"
#include "program/make/input_record.h"
#include "program/make/lines.h"

namespace {

using make::InputRecord;
using namespace std::string_view_literals;

TEST(MakeCsv, RowsSplitAsRfc4180Says) {
  struct Case {
    std::string Row;
    std::vector<std::string> Cells;
  };
  const Case cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"", {""}},
      {",,", {"", "", ""}},
      {"\"a,b\",\"say \"\"hi\"\"\",", {"a,b", "say \"hi\"", ""}},
      {"\"line\r\nbreak\",=1+2, lead", {"line\r\nbreak", "=1+2", " lead"}},
      {"\"\"", {""}},
      {"x\ry,\x01", {"x\ry", "\x01"}},
  };
  std::vector<std::string> cells;
  std::string problem;
  for (const Case& c : cases) {
    EXPECT_TRUE(make::SplitCsvRow(c.Row, cells, problem)) << c.Row << ": " << problem;
    EXPECT_EQ(cells, c.Cells) << c.Row;
  }
  for (const char* bad : {"\"open", "a\"b", "\"a\"b", "\"a\" ,b"}) {
    EXPECT_FALSE(make::SplitCsvRow(bad, cells, problem)) << bad;
  }
}

TEST(MakeCsv, ColumnsAreFoundByTheirNames) {
  make::CsvColumns columns;
  std::string problem;
  ASSERT_TRUE(make::ParseCsvHeader("path,marker,record,text1,parent,notes", columns, problem));
  InputRecord r;
  ASSERT_TRUE(make::ParseCsvRow("A / B,TRUE,12,\"LAMP, OLD\",,anything", columns, r, problem))
      << problem;
  EXPECT_TRUE(r.HasNumber);
  EXPECT_EQ(r.Number, 12);
  EXPECT_EQ(r.Parent, 0);
  EXPECT_TRUE(r.Marker);
  EXPECT_TRUE(r.InTree);
  EXPECT_EQ(r.Text1, "LAMP, OLD");
  EXPECT_EQ(r.Version, nullptr);
  EXPECT_FALSE(make::ParseCsvRow(",,x,,,", columns, r, problem));
  EXPECT_EQ(problem, "record is not a record number (1 to 2147483647)");
  EXPECT_FALSE(make::ParseCsvHeader("text1,text2", columns, problem));
  EXPECT_FALSE(make::ParseCsvHeader("record,text1,text1", columns, problem));
  EXPECT_EQ(problem, "the header names the column text1 twice");
  // Only the columns a record is made of are looked for twice, so a
  // header of a million other columns is read in one pass.
  ASSERT_TRUE(make::ParseCsvHeader("record" + std::string(1000000, ','), columns, problem));
  EXPECT_EQ(columns.Columns.size(), 1000001U);
}

TEST(MakeJson, OneObjectALineWithItsKeysTyped) {
  InputRecord r;
  std::string problem;
  ASSERT_TRUE(make::ParseJsonLine(
      R"({"path":["A",{"x":[1]}],"file":7,"record":3,"parent":null,"version":"1.01/1.02",)"
      R"("text2":"\u00e9","in_tree":false,"depth":null,"damaged":true,"other":{"k":1}})"
      "\r",
      r, problem))
      << problem;
  EXPECT_EQ(r.Number, 3);
  EXPECT_EQ(r.Parent, 0);
  EXPECT_EQ(r.Version, &convert::kLayout102);
  EXPECT_EQ(r.Text2, "\u00e9");
  EXPECT_FALSE(r.InTree);
  struct Bad {
    std::string_view Line;
    const char* Problem;
  };
  const Bad bad[] = {
      {R"({"record":0})", "record is not a record number (1 to 2147483647)"},
      {R"({"record":2147483648})", "record is not a record number (1 to 2147483647)"},
      {R"({"record":1.5})", "record is not a record number (1 to 2147483647)"},
      {R"({"parent":-1})", "parent is not a record number, 0 or null"},
      {R"({"marker":1})", "marker is not true or false"},
      {R"({"text1":null})", "text1 is not a string"},
      {R"({"text3":["a"]})", "text3 is not a string"},
      {R"({"data":{}})", "data is not a string"},
      {R"({"version":"1.05"})", "unknown version '1.05' (1.01, 1.02, 1.03 or 1.04)"},
      {R"("text")", "not a JSON object"},
      {"", "not one JSON object (a syntax error at column 1)"},
      {"{\"record\":1}\0{\"record\":2}"sv, "not one JSON object (a NUL byte at column 13)"},
      {"{\"record\":1}\0"sv, "not one JSON object (a NUL byte at column 13)"},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(make::ParseJsonLine(b.Line, r, problem)) << b.Line;
    EXPECT_EQ(problem, b.Problem) << b.Line;
  }
}

// Every byte the dump shows comes back as it was; the glyphs of the
// control bytes stand for those bytes too.
TEST(MakeCodePage, EveryByteComesBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string utf8;
  dump::AppendCodePageText(utf8, all);
  std::string back;
  char32_t bad = 0;
  ASSERT_EQ(make::EncodeCodePage(utf8, back, bad), make::Encoded::Done);
  EXPECT_TRUE(back == all);
  back.clear();
  ASSERT_EQ(make::EncodeCodePage("\u263a\u2302\u25bc \u00a0", back, bad), make::Encoded::Done);
  EXPECT_EQ(back, "\x01\x7f\x1f \xff");
  back.clear();
  EXPECT_EQ(make::EncodeCodePage("A\u20ac", back, bad), make::Encoded::OutsideCodePage);
  EXPECT_EQ(bad, U'\u20ac');
  for (const char* notUtf8 : {"\xff", "\xc3", "\xc0\x80", "\xed\xa0\x80", "\xe2\x94"}) {
    back.clear();
    EXPECT_EQ(make::EncodeCodePage(notUtf8, back, bad), make::Encoded::NotUtf8) << notUtf8;
  }
}

TEST(MakeVersions, NamedAsTheDumpOrAReleaseNamesThem) {
  EXPECT_EQ(dump::LayoutNamed("1.01/1.02"), &convert::kLayout102);
  EXPECT_EQ(dump::LayoutNamed("1.01"), &convert::kLayout102);
  EXPECT_EQ(dump::LayoutNamed("1.02"), &convert::kLayout102);
  EXPECT_EQ(dump::LayoutNamed("1.03"), &convert::kLayout103);
  EXPECT_EQ(dump::LayoutNamed("1.04"), &convert::kLayout104);
  for (const char* other : {"", "1.00", "1.05", "v1.03", "1.3", "103"}) {
    EXPECT_EQ(dump::LayoutNamed(other), nullptr) << other;
  }
  EXPECT_EQ(dump::ReleaseNames(), "1.01, 1.02, 1.03 or 1.04");
}

using Rows = std::vector<std::pair<std::int64_t, std::string>>;

// The rows of the input, each with the line it starts on, read through a
// buffer of the size given.
Rows RowsOf(const std::string& input, std::size_t buffer) {
  Rows rows;
  std::FILE* f = std::tmpfile();
  EXPECT_NE(f, nullptr);
  if (f == nullptr) return rows;
  std::fwrite(input.data(), 1, input.size(), f);
  std::fflush(f);
  std::rewind(f);
  make::LineReader reader;
  reader.Fd = fileno(f);
  reader.Buffer.resize(buffer);
  std::string joined;
  std::string_view row;
  std::int64_t line = 0;
  while (make::NextRow(reader, joined, row, line)) rows.emplace_back(line, std::string(row));
  EXPECT_EQ(reader.Errno, 0);
  std::fclose(f);
  return rows;
}

// Rows are read through a buffer far smaller than the input: a quoted
// field's line ends join its row, which starts on its first line.
TEST(MakeLines, RowsSpanLinesAndBuffers) {
  EXPECT_EQ(RowsOf("h\r\n\"a\r\nb\nc\",d\r\nlast", 2),
            (Rows{{1, "h"}, {2, "\"a\r\nb\nc\",d"}, {5, "last"}}));
}

// A quote that opens a field on one line holds the row open over a million
// lines, up to its closing quote or the end of the input; the joining
// counts each line's quotes once, so it takes one pass, not one a line.
TEST(MakeLines, AFieldOpenOverAMillionLinesIsJoinedInOnePass) {
  constexpr int kLines = 1000000;
  std::string many;
  for (int i = 0; i < kLines; ++i) many += "x\n";
  const std::string open = "\"a\n" + many;  // the row as read so far
  const Rows closed = RowsOf("h\n" + open + "b\",c\nnext", 1 << 16);
  ASSERT_EQ(closed.size(), 3U);
  EXPECT_EQ(closed[1], (std::pair<std::int64_t, std::string>{2, open + "b\",c"}));
  EXPECT_EQ(closed[2], (std::pair<std::int64_t, std::string>{kLines + 4, "next"}));

  const Rows unclosed = RowsOf("h\n" + open, 1 << 16);
  ASSERT_EQ(unclosed.size(), 2U);
  EXPECT_EQ(unclosed[1].first, 2);
  EXPECT_EQ(unclosed[1].second, open.substr(0, open.size() - 1));
}

}  // namespace

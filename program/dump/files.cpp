/*
 * Dumps the named files one after another through a single output buffer. For each file DumpOne
 * opens the source, settles the version, then decodes record by record into the chosen form, while
 * Flush empties the buffer whenever it has grown large. A refused file costs only the exit code
 * and the run goes on, but a failed write ends the run.
 */
#include "program/dump/files.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "convert/printable.h"
#include "convert/record_reader.h"
#include "platform/exit_codes.h"
#include "platform/standard_output.h"
#include "program/dump/csv.h"
#include "program/dump/json.h"
#include "program/dump/record.h"
#include "program/dump/text.h"
#include "program/dump/version.h"

namespace dump {
namespace dos = platform::dos;

namespace {

// Checked after a whole record is appended, so the buffer may pass this size by part of a record.
constexpr std::size_t kWriteAt = 256 * 1024;

// Standard output through one buffer; a write that fails (a full disk) is
// remembered, so that the run does not end as if all was shown.
struct Output {
  std::string Pending;
  bool Failed = false;
  int Error = 0;  // why it failed
};

// After one failure nothing more is written, and the text is dropped so that Pending cannot grow.
// errno is saved at once, before a later call can change it.
void Flush(Output& out) {
  if (!out.Failed && !out.Pending.empty() && !platform::WriteStandardOutput(out.Pending)) {
    out.Failed = true;
    out.Error = errno;
  }
  out.Pending.clear();
}

void Complain(Output& out, const std::string& path, const std::string& reason) {
  Flush(out);  // what was shown of the file comes first
  const std::string line = "hhgdump: " + convert::Printable(path) + ": " + reason + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Shows one file; false when it was refused or shown only in part.
bool DumpOne(const DumpOptions& options, Output& out, const std::string& path, bool first) {
  DumpSource source;
  if (const std::string problem = OpenSource(source, path); !problem.empty()) {
    CloseSource(source);
    Complain(out, path, problem);
    return false;
  }
  const VersionChoice choice = ChooseVersion(source, options.As);
  if (choice.Layout == nullptr) {
    CloseSource(source);
    Complain(out, path, choice.Problem);
    return false;
  }
  const convert::RecordLayout& layout = *choice.Layout;
  const std::string file = convert::ValidUtf8(path);
  const std::string version = VersionNumber(layout);
  if (options.Form == DumpForm::Text) {
    if (!first) out.Pending += '\n';
    out.Pending += TextHeader(path, layout, choice.Shape);
  }
  dos::File pass;
  StartPass(pass, source, layout);
  convert::RecordReader reader;
  convert::StartReader(reader, layout, pass);
  convert::GoodsRecord bytes;
  convert::RecordPlace place;
  DumpedRecord record;
  // Holds on to out.Pending, which is why AppendJsonLine is given no buffer; Flush clears that
  // string but never replaces it.
  JsonLines json(out.Pending, file, version);
  CsvRows csv;
  StartCsvRows(csv, file, version);
  // Lets the dividing line appear once, before the first record outside the tree, and not again
  // before those directly after it.
  bool afterTree = false;
  while (!out.Failed && convert::ReadNextRecord(reader, pass, bytes.Bytes, place)) {
    DecodeRecord(bytes.Bytes, layout, place, record);
    switch (options.Form) {
      case DumpForm::Text:
        if (!place.InTree && !afterTree) out.Pending += AfterTreeLine();
        afterTree = !place.InTree;
        AppendTextLine(out.Pending, record, options.Data);
        break;
      case DumpForm::Json:
        AppendJsonLine(json, record);
        break;
      case DumpForm::Csv:
        AppendCsvRow(out.Pending, csv, record);
        break;
    }
    if (out.Pending.size() >= kWriteAt) Flush(out);
  }
  dos::Close(pass);
  CloseSource(source);
  // Size is still read here, so CloseSource must leave it alone. With 114-byte records, 1000 bytes
  // hold 8 whole ones (912) and leave a rest of 88.
  if (const std::int64_t rest = source.Size % layout.Size; rest != 0) {
    Complain(out, path,
             "its last " + std::to_string(rest) + " bytes are not a whole " +
                 std::to_string(layout.Size) + "-byte record and are not shown");
    return false;
  }
  return true;
}

}  // namespace

int DumpFiles(const DumpOptions& options) {
  Output out;
  // Added once for the run, not per file, so several files form one table.
  if (options.Form == DumpForm::Csv) out.Pending += CsvHeader();
  bool allShown = true;
  bool first = true;
  for (const std::string& path : options.Files) {
    if (out.Failed) break;
    if (DumpOne(options, out, path, first)) {
      first = false;
    } else {
      allShown = false;
    }
  }
  // Must precede the test of Failed: output shorter than kWriteAt may be written here for the
  // first time, and that write can fail too.
  Flush(out);
  if (out.Failed) {
    platform::TellWriteError("hhgdump", out.Error);
    return platform::kExitRefused;
  }
  return allShown ? platform::kExitDone : platform::kExitRefused;
}

}  // namespace dump

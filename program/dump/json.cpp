#include "program/dump/json.h"

#include <utility>

namespace dump {
namespace {

using Json = nlohmann::json;

// Every string is valid UTF-8 already (the texts come from the code page);
// the replacing handler only keeps the encoder from ever throwing.
constexpr auto kReplace = Json::error_handler_t::replace;

// Appends the text as a JSON string, quotes and escapes included.
void AppendString(JsonLines& lines, std::string_view text) {
  std::string& held = lines.Text.get_ref<std::string&>();
  held.assign(text);
  lines.Escaper.dump(lines.Text, false, false, 0);
}

}  // namespace

JsonLines::JsonLines(std::string& out, std::string_view file, std::string_view version)
    : Out(out), Escaper(nlohmann::detail::output_adapter<char>(out), ' ', kReplace) {
  Out.swap(Start);
  Out = "{\"file\":";
  AppendString(*this, file);
  Out += ",\"version\":";
  AppendString(*this, version);
  Out += ",\"record\":";
  Out.swap(Start);
}

void AppendJsonLine(JsonLines& lines, const DumpedRecord& record) {
  std::string& out = lines.Out;
  const convert::RecordPlace& place = record.Place;
  out += lines.Start;
  AppendNumber(out, place.Number);
  if (place.InTree) {
    out += ",\"parent\":";
    AppendNumber(out, place.Parent);
    out += ",\"depth\":";
    AppendNumber(out, place.Depth);
  } else {
    out += ",\"parent\":null,\"depth\":null";
  }
  out += ",\"text1\":";
  const std::size_t text1At = out.size();
  AppendString(lines, record.Text1);
  const std::size_t text1End = out.size();
  out += ",\"text2\":";
  AppendString(lines, record.Text2);
  out += ",\"text3\":";
  AppendString(lines, record.Text3);
  out += ",\"data\":\"";
  out += record.Data;
  out += "\",\"marker\":";
  out += Flag(record.Marker);
  out += ",\"in_tree\":";
  out += Flag(place.InTree);
  out += ",\"damaged\":";
  out += Flag(record.Damaged);
  if (place.InTree) {
    out += ",\"path\":[";
    const auto depth = static_cast<std::size_t>(place.Depth);
    for (std::size_t i = 0; i < depth && i < lines.Parents.size(); ++i) {
      if (i > 0) out += ',';
      out += lines.Parents[i];
    }
    out += "]}\n";
    // This record is the ancestor at its depth of the records that follow.
    if (lines.Parents.size() <= depth) lines.Parents.resize(depth + 1);
    lines.Parents[depth].assign(out, text1At, text1End - text1At);
  } else {
    out += ",\"path\":null}\n";
  }
}

}  // namespace dump

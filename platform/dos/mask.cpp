/*
 * Compares names with DOS masks by turning both into the same eleven-character form and going
 * through it position by position. Both sides are filled by FieldsOf, so padding and case agree;
 * they differ in the dot they are split at and in whether "*" is expanded.
 */
#include "platform/dos/mask.h"

#include "platform/dos/attributes.h"
#include "platform/strings.h"

namespace platform::dos {
namespace {

// Fills field from part: letters upper-cased, "*" turning the rest into "?",
// the rest of the field blank; characters beyond the field are dropped.
template <std::size_t N>
void FillField(std::string_view part, char* field, bool isMask) {
  for (std::size_t i = 0; i < N; ++i) field[i] = ' ';
  for (std::size_t i = 0; i < N && i < part.size(); ++i) {
    if (isMask && part[i] == '*') {
      for (std::size_t j = i; j < N; ++j) field[j] = '?';
      return;
    }
    field[i] = UpCase(part[i]);
  }
}

std::array<char, 11> FieldsOf(std::string_view base, std::string_view ext, bool isMask) {
  std::array<char, 11> fields{};
  FillField<8>(base, fields.data(), isMask);
  FillField<3>(ext, fields.data() + 8, isMask);
  return fields;
}

}  // namespace

ParsedMask ParseMask(std::string_view mask) {
  ParsedMask parsed;
  if (mask.empty()) return parsed;
  const std::size_t dot = mask.find('.');
  const std::string_view base = mask.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : mask.substr(dot + 1);
  parsed.Pattern = FieldsOf(base, ext, true);
  parsed.Empty = false;
  return parsed;
}

bool MatchMask(std::string_view name, const ParsedMask& mask) {
  if (mask.Empty || name.empty()) return false;
  // Splitting "." or ".." at a dot would lose part of the base, so they stay whole.
  const bool dotEntry = name == "." || name == "..";
  const std::size_t dot = dotEntry ? std::string_view::npos : name.rfind('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  const std::array<char, 11> fields = FieldsOf(base, ext, false);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (mask.Pattern[i] != '?' && mask.Pattern[i] != fields[i]) return false;
  }
  return true;
}

bool MatchMask(std::string_view name, std::string_view mask) {
  return MatchMask(name, ParseMask(mask));
}

bool AttrAdmitted(std::uint8_t entryAttr, std::uint8_t searchAttr) {
  constexpr std::uint8_t kAskedFor = kHidden | kSystem | kDirectory;
  // Keeps the restricting bits of the entry that the search did not ask for; one left over rejects
  // it, so a hidden directory needs both kHidden and kDirectory.
  return (entryAttr & kAskedFor & ~searchAttr) == 0;
}

}  // namespace platform::dos

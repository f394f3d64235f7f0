// hhggen: writes a household goods file of a chosen version and shape.
//   hhggen --version 102 --shape household --records 500 --texts household -o HOME.HHG
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "tools/hhg_shapes.h"

namespace {

// The defaults quoted here are not set in main, which overrides only the fields whose options are
// given. They hold only as long as the initial values in hhggen::ShapeOptions agree with this
// text, so change both together.
const char kUsage[] =
    "usage: hhggen [options] -o FILE      (FILE '-' writes to standard output)\n"
    "\n"
    "Writes a household goods file: its records in pre-order, linked by\n"
    "ParentLink, NextLink and ChildLink.\n"
    "\n"
    "  --version V       102 (v1.01/1.02, 94-byte records), 103 (114) or 104 (124);\n"
    "                    default 102\n"
    "  --shape S         flat       top-level records, each the next sibling of the last\n"
    "                    deep       each record the first child of the one before\n"
    "                    wide       one record with all the others as its children\n"
    "                    household  rooms with goods, some goods with contents (default)\n"
    "                    random     a random forest\n"
    "  --records N       records in the tree (default 100)\n"
    "  --seed N          seed of the random choices (default 1)\n"
    "  --link V          NextLink and ChildLink of a record that exists: a number, or\n"
    "                    'any' for arbitrary non-zero values; default 2 (a ChildLink\n"
    "                    of 1 is the child marker, so 1 applies to NextLink only)\n"
    "  --parent V        ParentLink of every record below the top level: a number or\n"
    "                    'any'; default 2 (top-level records always get 0)\n"
    "  --first-parent V  ParentLink of the first record (default 0; non-zero makes a\n"
    "                    file that the converters reject)\n"
    "  --markers K       every K-th record without a child carries the child marker\n"
    "                    (ChildLink 1); default 0, none\n"
    "  --texts T         numbered (default), household (room and goods names, prices\n"
    "                    and notes), full (every text at its field's capacity), empty\n"
    "  --trailing N      N records after the tree that belong to no tree (default 0)\n"
    "  -o FILE           the file to write\n"
    "  --help            this text\n";

// Takes the whole text as one non-negative number and leaves value untouched on failure. Base 0
// lets the prefix choose the radix: "16" and "0x10" both give 16, while "010" gives 8.
bool ParseNumber(std::string_view text, std::int64_t& value) {
  // strtoll on an empty string stops at the terminator, so the end check below would accept it as
  // 0.
  if (text.empty()) return false;
  char* end = nullptr;
  const std::string s(text);
  const long long v = std::strtoll(s.c_str(), &end, 0);
  if (*end != '\0' || v < 0) return false;
  value = v;
  return true;
}

// Zero is the in-band code for 'any', which is why a typed 0 is refused instead of silently
// turning into 'any'. Other numbers must fit 32 bits, so 0xFFFFFFFF is the largest accepted.
bool ParseLink(std::string_view text, std::uint32_t& value) {
  if (text == "any") {
    value = 0;
    return true;
  }
  std::int64_t v = 0;
  if (!ParseNumber(text, v) || v == 0 || v > 0xFFFFFFFFLL) return false;
  value = static_cast<std::uint32_t>(v);
  return true;
}

template <typename T>
struct Named {
  std::string_view Name;
  T Value;
};

// The value the text names in the table; false when it names none.
template <typename T, std::size_t N>
bool ParseName(std::string_view text, const Named<T> (&table)[N], T& value) {
  for (const Named<T>& entry : table) {
    if (text == entry.Name) {
      value = entry.Value;
      return true;
    }
  }
  return false;
}

constexpr Named<hhggen::Shape> kShapes[] = {{"flat", hhggen::Shape::Flat},
                                            {"deep", hhggen::Shape::Deep},
                                            {"wide", hhggen::Shape::Wide},
                                            {"household", hhggen::Shape::Household},
                                            {"random", hhggen::Shape::Random}};
constexpr Named<hhggen::Texts> kTexts[] = {{"numbered", hhggen::Texts::Numbered},
                                           {"household", hhggen::Texts::Household},
                                           {"full", hhggen::Texts::Full},
                                           {"empty", hhggen::Texts::Empty}};

// Returns the exit status for a bad command line, so main can report and leave in one statement.
// Status 1 is kept for output that fails.
int Fail(const char* what, const char* value) {
  std::fprintf(stderr, "hhggen: %s: %s\n(hhggen --help lists the options)\n", what,
               value ? value : "(missing)");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  hhggen::ShapeOptions o;
  const char* output = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    // Tested before a value is fetched, because help takes none and must work as the last
    // argument.
    if (flag == "--help" || flag == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Every remaining option takes a value, consumed here whatever it looks like, so "-o -" works.
    // After the step i is at the value and argv[i - 1] is the option; with no value left i stays
    // put, so the message below uses argv[i].
    const char* value = i + 1 < argc ? argv[++i] : nullptr;
    if (value == nullptr) return Fail("a value is missing after", argv[i]);
    std::int64_t n = 0;
    bool ok = true;
    if (flag == "--version") {
      ok = ParseNumber(value, n) && hhggen::LayoutOf(static_cast<int>(n)) != nullptr;
      o.Version = static_cast<int>(n);
    } else if (flag == "--shape") {
      ok = ParseName(value, kShapes, o.TheShape);
    } else if (flag == "--records") {
      ok = ParseNumber(value, o.Records);
    } else if (flag == "--seed") {
      ok = ParseNumber(value, n);
      o.Seed = static_cast<std::uint32_t>(n);
    } else if (flag == "--link") {
      ok = ParseLink(value, o.PresentLink);
    } else if (flag == "--parent") {
      ok = ParseLink(value, o.ChildParent);
    } else if (flag == "--first-parent") {
      // Unlike ParseLink this accepts 0, the ordinary value for a first record, and has no 'any'.
      ok = ParseNumber(value, n) && n <= 0xFFFFFFFFLL;
      o.FirstParent = static_cast<std::uint32_t>(n);
    } else if (flag == "--markers") {
      ok = ParseNumber(value, o.MarkerEvery);
    } else if (flag == "--texts") {
      ok = ParseName(value, kTexts, o.TheTexts);
    } else if (flag == "--trailing") {
      ok = ParseNumber(value, o.Trailing);
    } else if (flag == "-o") {
      output = value;
    } else {
      return Fail("unknown option", argv[i - 1]);
    }
    // Some branches store into o before the outcome is known; that does no harm, since a failed
    // option ends the program here before o is used.
    if (!ok) return Fail(argv[i - 1], value);
  }
  if (output == nullptr) return Fail("no output file given (-o FILE)", nullptr);
  // Binary mode keeps the C library from translating bytes in the records that look like line
  // ends.
  std::FILE* out = std::strcmp(output, "-") == 0 ? stdout : std::fopen(output, "wb");
  if (out == nullptr) {
    std::perror(output);
    return 1;
  }
  // The callback drops fwrite's result; a failed write sets the stream's error flag, which ferror
  // picks up afterwards.
  bool written = hhggen::Generate(
      o, [out](std::string_view record) { std::fwrite(record.data(), 1, record.size(), out); });
  written = std::ferror(out) == 0 && written;
  // fclose stands first in the condition so the file is closed even after an earlier failure. Its
  // result counts too, because buffered data may only reach the disk, and fail, at this point.
  if (out != stdout) written = std::fclose(out) == 0 && written;
  if (!written) {
    std::fprintf(stderr, "hhggen: could not write %s\n", output);
    return 1;
  }
  return 0;
}

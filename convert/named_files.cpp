#include "convert/named_files.h"

#include <cstdio>

namespace convert {
namespace {

// Stands in until named files are converted through the conversion steps.
int NotYetSupported(const char* what) {
  std::fprintf(stderr, "%s is not yet supported\n", what);
  return 1;
}

}  // namespace

int ConvertNamedFiles(const ConversionPair&, const std::vector<std::string>&) {
  return NotYetSupported("converting named files");
}

int CheckNamedFiles(const ConversionPair&, const std::vector<std::string>&) {
  return NotYetSupported("--check");
}

}  // namespace convert

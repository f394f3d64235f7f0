#pragma once
// Converting or checking the files named on the command line, without the
// full-screen interface. Each gives the run's exit code.
#include <string>
#include <vector>

#include "convert/conversion.h"

namespace convert {

int ConvertNamedFiles(const ConversionPair& pair, const std::vector<std::string>& files);
int CheckNamedFiles(const ConversionPair& pair, const std::vector<std::string>& files);

}  // namespace convert

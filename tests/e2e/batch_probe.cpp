// convert103's run over named files with the test hooks of the file
// system set, for tests that watch a run's system calls:
//   batch_probe [--type HEX] [--failing-flush N] FILE...
// --type: the file-system type fstatfs is taken to give (0x65735546 is
// FUSE); --failing-flush: the number of the syncfs (from 1) that fails.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "platform/dos/file_system.h"
#include "platform/standard_descriptors.h"
#include "program/named_files.h"

int main(int argc, char** argv) {
  platform::KeepStandardDescriptors("convert103");
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--type") == 0 && i + 1 < argc) {
      platform::dos::PretendedFileSystemType = std::strtol(argv[++i], nullptr, 16);
    } else if (std::strcmp(argv[i], "--failing-flush") == 0 && i + 1 < argc) {
      platform::dos::FailingFlush = std::atoi(argv[++i]);
    } else {
      files.emplace_back(argv[i]);
    }
  }
  static constexpr convert::ConversionPair kPair = convert::PairInto(103);
  return program::ConvertNamedFiles(kPair, files, "convert103");
}

// libFuzzer target for loading and rewriting a household goods file. The
// first byte chooses the conversion and the memory, the rest is the file:
//   bit 0: the second program's pair (v1.03 to v1.04) instead of the first
//   bit 1: a heap of (byte >> 2) nodes' worth instead of plenty
// Every input is checked, loaded, backed up and rewritten as the main
// program would; a crash, a hang or a sanitizer report is a finding.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "convert/conversion.h"
#include "convert/goods_node.h"
#include "platform/headless_console.h"
#include "platform/heap.h"
#include "program/module_startup.h"

namespace {

namespace console = platform::console;

std::string workDir;

void RemoveWork() {
  for (const char* name : {"FUZZ.HHG", "FUZZ.$HG"}) unlink((workDir + "/" + name).c_str());
  rmdir(workDir.c_str());
}

void WriteInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen("FUZZ.HHG", "wb");
  if (f == nullptr) abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) abort();
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/hhgfuzzXXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) abort();
  workDir = dir;
  atexit(RemoveWork);
  console::StartHeadless();
  program::StartModules();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const convert::ConversionPair pair =
      convert::PairInto(convert::kFileVersions[1 + (mode & 1)].Number);
  const std::size_t nodeBytes = convert::NodeBytes(*pair.Source);
  platform::heap::Start((mode & 2) ? (mode >> 2) * nodeBytes : std::size_t{1} << 26);
  WriteInput(data + 1, size - 1);
  unlink("FUZZ.$HG");

  // A conversion shows at most two messages; each waits for a key.
  console::HeadlessConsole& con = console::StartHeadless();
  console::PushKeys(con, {platform::keys::Enter, platform::keys::Enter, platform::keys::Enter});
  convert::ConversionRequest request;
  request.Pair = &pair;
  platform::Assign(request.Source.FileName, "FUZZ.HHG");
  const convert::Outcome outcome = convert::ConvertFile(request);
  // The outcome must agree with itself: a converted file was refused for no
  // reason and read no more records than it has; a refused one was not
  // backed up; no node outlives the conversion.
  using convert::Refusal;
  const bool converted = outcome.Reached == convert::kConverted;
  if (converted != (outcome.Refused == Refusal::None)) abort();
  if (outcome.RecordsLoaded > outcome.Records) abort();
  if (!converted && outcome.Backup != convert::BackupResult::NotTried) abort();
  if (converted && outcome.Backup == convert::BackupResult::NotTried) abort();
  if ((outcome.Refused == Refusal::OutOfMemory) != (outcome.OutOfMemoryAt > 0)) abort();
  if (platform::heap::Used() != 0) abort();
  return 0;
}

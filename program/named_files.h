#pragma once
// Converting or checking the files named on the command line, without the
// full-screen interface, through the same conversion steps. Each form gives
// the run's exit code; a signal that stops a run ends it with 128 plus its
// number once the exit hooks have run, so the file in hand stays whole.
//
// Every FILE is bound to its host file (device and inode) before the first
// is converted. A file is converted only with a whole backup (or with
// --no-backup), once however often it is named, never when the run itself
// made it, and never when its backup would take the name of a backup this
// run made. Run-time errors are trapped: one ends only the file in hand,
// which is left whole, and the run goes on with the next.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "convert/conversion.h"
#include "program/named_messages.h"

namespace program {

// How a run over named files goes.
struct RunOptions {
  bool NoBackup = false;  // convert in place without a backup
  bool Quiet = false;     // no lines on standard output
  std::string Output;     // not empty: the one FILE goes there converted ("-": standard
                          // output), the FILE is left as it is; a FILE "-" is standard input
};

int ConvertNamedFiles(const convert::ConversionPair& pair, const std::vector<std::string>& files,
                      std::string_view program, const RunOptions& options = {});
int CheckNamedFiles(const convert::ConversionPair& pair, const std::vector<std::string>& files,
                    std::string_view program, const RunOptions& options = {});

}  // namespace program

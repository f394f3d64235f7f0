#pragma once
// The state of one run over named files, shared by its parts: the run over
// the FILEs in place and the conversion to -o.
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "convert/backup_names.h"
#include "convert/conversion.h"
#include "program/named_binding.h"
#include "program/named_files.h"
#include "program/named_messages.h"

namespace program {

// A file the run made: a converted FILE, or the backup of one.
struct MadeFile {
  bool Backup = false;
  std::string Of;    // the FILE's path
  std::string Name;  // the name it was made under, in its directory
};

// A name in a directory, upper-cased: the names that share one are the
// same name to the rotation of backups.
struct NameKey {
  dev_t Device = 0;  // of the directory
  ino_t Inode = 0;
  std::string Folded;
  bool operator<(const NameKey& o) const {
    return std::tie(Device, Inode, Folded) < std::tie(o.Device, o.Inode, o.Folded);
  }
};

struct Run {
  RunVoice Voice;
  HeldDirectory Held;
  const convert::ConversionPair* Pair = nullptr;
  RunOptions Options;
  bool AllDone = true;  // every file converted (or, with --check, would be)
  bool Check = false;   // --check: nothing is made, what would be made is noted
  // The original of each converted FILE (with --check, of each that would
  // be), each file the run made, and the names it made them under (or
  // would make them under).
  std::unordered_set<FileId, FileIdHash> Converted;
  std::unordered_map<FileId, MadeFile, FileIdHash> Made;
  std::map<NameKey, MadeFile> MadeUnder;
  std::unordered_set<std::string> ToldLeftovers;  // the half-made files told of
  convert::BackupNames Backups;                   // of the directory of the FILEs last converted
};

// A request for the conversion of the bound FILE at path; the steps'
// messages are kept in messages, to be told only when the run has decided
// what to say of the file. Run-time errors end only this conversion.
convert::ConversionRequest RequestFor(const Run& run, const std::string& path,
                                      platform::dos::BoundFile& file,
                                      std::vector<std::string>& messages);

// Tells why the conversion did not come to its end; true when the file
// counts as done all the same (already converted). The steps' own messages
// are told when nothing better is known.
bool TellNotConverted(Run& run, const std::string& path, const convert::Outcome& outcome,
                      const std::vector<std::string>& messages, const std::string& backup,
                      std::string_view output);

// The FILE at its turn made ready for its conversion in place; false, with
// what became of it in done (told), when it is not to be converted. backup
// is where its backup goes (empty: none).
bool ReadyToConvert(Run& run, Named& n, std::string& backup, bool& done);
// The request for converting the ready FILE in place.
convert::ConversionRequest InPlaceRequest(Run& run, Named& n, const std::string& backup,
                                          std::vector<std::string>& messages);
// Tells what the conversion of the FILE came to and notes what the run
// made; true when the FILE counts as done. notOnDisk is the error of a
// flush that was to put a conversion already in place on disk: the file is
// converted, and told so on standard error, but it is not done.
bool TellConversion(Run& run, Named& n, const convert::Outcome& outcome,
                    const std::vector<std::string>& messages, const std::string& backup,
                    int notOnDisk = 0);
// The FILE converted in place on its own (its binding let go by the caller).
bool ConvertOne(Run& run, Named& n);
// Every FILE converted in place, in batches of consecutive FILEs where that
// is safe (program/named_batch.cpp), otherwise one by one; true when every
// one is done.
bool ConvertInBatches(Run& run, std::vector<Named>& files);

// Tells, once in the run, of the half-made file the conversion of the FILE
// at path found, if any: it is there, and how to remove it.
void TellLeftover(Run& run, const std::string& path, const convert::Outcome& outcome);

// The one FILE converted to the output of the options; the FILE is only read.
bool ConvertToOutput(Run& run, const std::string& input);

}  // namespace program

#pragma once
// What a run over named files says: its texts, in one table, the lines it
// writes to standard output and the complaints it writes to standard error.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/conversion.h"
#include "convert/printable.h"

namespace program {

using convert::Printable;  // the escaping of names, shared with hhgdump

// The texts of the runs over named files.
namespace texts {
inline constexpr std::string_view kReplaced =
    "cannot read the file: it was replaced or moved by another program (run-time error 2)";
inline constexpr std::string_view kReplacedReason = "it was replaced or moved by another program";
inline constexpr std::string_view kCutShort =
    "it ended before its last record (another program cut it short)";
inline constexpr std::string_view kAlreadyInRun = "already converted in this run";
inline constexpr std::string_view kEmpty = "empty, left as it is";
inline constexpr std::string_view kEmptyToOutput = "empty: nothing written to ";
inline constexpr std::string_view kCannotBeOpened = "cannot be opened";
inline constexpr std::string_view kWaitingForLock =
    "waiting for another program that holds the directory's lock";
inline constexpr std::string_view kStillLocked =
    "another program still holds the directory's lock; not converted";
inline constexpr std::string_view kBatchNotFlushed =
    "the files converted with it could not be put on disk: ";
inline constexpr std::string_view kNotOnDisk =
    "converted, but the file system could not put it on disk: ";
inline constexpr std::string_view kNameChanged =
    "its name was changed by another program while it was looked up";
inline constexpr std::string_view kChangedMeanwhile =
    "changed by another program while being converted; left as it is";
inline constexpr std::string_view kOutputChangedMeanwhile =
    "changed by another program while the converted file was made; left as it is";
inline constexpr std::string_view kStandardOutputIsInput = "standard output is the file to convert";
inline constexpr std::string_view kNameTheFile = "name the file, not a descriptor";
inline constexpr std::string_view kForeignLink =
    "another user's link in a directory others may write: not followed";
inline constexpr std::string_view kNotRegular = "not a regular file";
inline constexpr std::string_view kTooLarge = "too large for the format (2 GiB or more)";
inline constexpr std::string_view kReadOnly = "read-only file";
inline constexpr std::string_view kDirectoryUnwritable = "its directory cannot be written";
inline constexpr std::string_view kNoFreeBackupName =
    "it and the older backup names .$H1 to .$H9 are all taken";
inline constexpr std::string_view kCopyCutShort = "the copy was cut short (no room)";
inline constexpr std::string_view kCannotCreate = "it cannot be created";
inline constexpr std::string_view kNotHouseholdFile =
    "not a household goods file of a version this program converts: ";
inline constexpr std::string_view kFirstHasParent = "its first record has a parent";
inline constexpr std::string_view kCannotTellUnread = "cannot tell: it cannot be read";
inline constexpr std::string_view kNoTerminalOut =
    "will not write a household goods file to a terminal";
inline constexpr std::string_view kNoTerminalIn =
    "will not read a household goods file from a terminal";
inline constexpr std::string_view kIsTheInput = "it is the file to convert";
inline constexpr std::string_view kCannotWriteThere = "cannot write the converted file there: ";
inline constexpr std::string_view kCannotHoldInput = "cannot hold standard input: ";
inline constexpr std::string_view kCannotReadInput = "cannot read standard input: ";
inline constexpr std::string_view kStandardOutput = "standard output";
inline constexpr std::string_view kWriteError = ": write error: ";
}  // namespace texts

// A line held back: for standard error (a complaint) or standard output.
struct HeldLine {
  bool Complaint = false;
  std::string Text;
};

// Where a run's lines go, and whether standard output took them.
struct RunVoice {
  std::string_view Program;
  std::vector<HeldLine>* Held = nullptr;  // not null: lines wait there, in order, until told
  bool Quiet = false;                     // no lines on standard output
  bool OutputFailed = false;
  int OutputErrno = 0;  // why a line did not reach standard output
};

// A line on standard output (unless quiet).
void Say(RunVoice& voice, std::string line);
// "convert103: FILE: text" on standard error.
void Complain(const RunVoice& voice, std::string_view path, std::string_view text);
// Writes the held lines in their order, and forgets them.
void SayHeld(RunVoice& voice, std::vector<HeldLine>& held);
// "convert103: write error: reason" on standard error.
void ComplainOfOutput(const RunVoice& voice, std::string_view reason);
// The run's exit status: refused when a line was lost (told here) or a
// FILE was not done.
int ExitCodeOf(const RunVoice& voice, bool allDone);

// "1 record", "2 records".
std::string Plural(std::int32_t n, const char* what);

// A step's message without the blanks that pad it in its window.
std::string_view Unpadded(std::string_view message);

// The host's reason for the outcome's run-time error.
std::string ReasonOf(const convert::Outcome& outcome);
// "cannot write the converted file: No space left on device (run-time error 101)"
std::string RunTimeErrorText(const convert::Outcome& outcome, const std::string& backup);
// Why the backup was not made.
std::string BackupReason(const convert::Outcome& outcome);

// What a run says of a half-made file it found (host path): that it is
// there, and the command that removes it.
std::string LeftoverText(const std::string& leftover);

// The start of that line: the path, the versions and the records.
std::string ConvertedHead(std::string_view path, const convert::ConversionPair& pair,
                          std::int32_t records, std::int32_t leftOut);

// The line for a converted file: its path, the versions, the records
// written (and those after the tree that were left out), the backup's path
// (empty: none was made).
std::string ConvertedLine(std::string_view path, const convert::ConversionPair& pair,
                          std::int32_t records, std::int32_t leftOut, std::string_view backup);

}  // namespace program

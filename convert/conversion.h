#pragma once
// Converting one chosen household goods file: a request in, an outcome
// out.
//
//   ConversionRequest r;  r.Pair = &pair;  Assign(r.Source.FileName, name);
//   const Outcome outcome = ConvertFile(r);
//
// ConvertFile runs the four steps CheckFile, LoadFile, BackupFile and
// WriteConverted (convert/conversion_steps.h) in this order, each only when
// the one before gave true (BackupFile always goes on to WriteConverted).
// The chosen name is bound once to its host file; every later step works on
// that file and stops with a run-time error, touching nothing, when the
// name has come to mean another file. Every failure the user must know of
// is shown through the request's message sink (by default ShowError on a
// cleared screen), which only shows it; the Outcome tells the caller what
// happened.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "convert/backup_names.h"
#include "convert/outcome.h"
#include "convert/record_layout.h"
#include "platform/dos/bound_file.h"
#include "platform/dos/directory_lock.h"
#include "platform/strings.h"

namespace convert {

// What one program converts: its source and target layouts.
struct ConversionPair {
  const RecordLayout* Source;
  const RecordLayout* Target;
};

// The pair of the program that converts into the version of the number:
// the version before it and that version; both nullptr when there is none.
constexpr ConversionPair PairInto(int number) {
  for (std::size_t i = 1; i < kFileVersionCount; ++i) {
    if (kFileVersions[i].Number == number) {
      return {&kFileVersions[i - 1].Layout, &kFileVersions[i].Layout};
    }
  }
  return {nullptr, nullptr};
}

// True when PairInto(number) is a pair of the table: number names a version
// that has one before it.
constexpr bool HasPairInto(int number) {
  for (std::size_t i = 1; i < kFileVersionCount; ++i) {
    if (kFileVersions[i].Number == number) return true;
  }
  return false;
}

// The end of the rejection message of a file that is not of the pair's
// source version: " is not a v1.01/1.02 file ".
std::string NotVersionText(const ConversionPair& pair);

// Where the steps' messages go; each one waits until the user has seen it.
// An empty sink shows nothing.
using MessageSink = std::function<void(std::string_view message)>;

// The message shown when memory runs out while a file is loaded.
constexpr std::string_view kNoMemoryMessage = " Not enough memory to add record ";

// The default sink: clears the screen and shows the message with ShowError.
void ShowOnClearScreen(std::string_view message);

// What a conversion does about the backup: show a failure and convert all
// the same (the full-screen program), convert only with a whole backup (the
// failure is only noted, for the caller to tell), or make none.
enum class BackupRule : std::uint8_t { ShowAndGoOn, Required, None };

// Where the file to convert comes from: a name to bind, or a file the
// caller has bound (and keeps).
struct ConversionSource {
  platform::String<80> FileName;  // the chosen name: its NAME.EXT in messages, NAME.$HG the
                                  // backup's name; bound to its host file unless Bound is given
  std::string ShownName;          // not empty: messages show it instead of NAME.EXT
  platform::dos::BoundFile* Bound = nullptr;  // the file, bound by the caller
  int ReadFd = -1;  // >= 0: Bound is read through copies of this descriptor, which the caller
                    // holds open for reading; the file is never opened by its name
};

// Where the backup goes, and what the conversion does without one.
struct ConversionBackup {
  BackupRule Rule = BackupRule::ShowAndGoOn;
  std::string HostPath;          // empty: NAME.$HG in the current directory
  BackupNames* Known = nullptr;  // the caller's memory of the backup's directory; none: the
                                 // conversion reads the directory for itself
  // How a lock of the backup's directory that another program holds is
  // waited for; the file is not converted when the wait ends without it.
  platform::dos::LockWait Wait;
};

// Where the converted file goes: over the chosen file, to a path (a new
// file, or over the existing file there that the caller has bound), or to
// a descriptor. Only InPlace changes the chosen file.
enum class TargetKind : std::uint8_t { InPlace, Path, Descriptor };
struct ConversionTarget {
  TargetKind Kind = TargetKind::InPlace;
  std::string HostPath;                                // for Path
  const platform::dos::BoundFile* Existing = nullptr;  // for Path: the file there, if any
  int Fd = -1;                                         // for Descriptor
};

// What a caller asks of one conversion.
struct ConversionRequest {
  const ConversionPair* Pair = nullptr;
  ConversionSource Source;
  ConversionBackup Backup;
  ConversionTarget Target;
  MessageSink Show = ShowOnClearScreen;
  // A run-time error ends only this conversion: it is trapped while the
  // conversion runs, stops the steps where it came, before anything is put
  // in place, and goes into the Outcome with the step it came in.
  bool TrapRunErrors = false;
  // The stop signals are held from just before the rename that puts the
  // converted file in place; the caller releases them.
  bool HoldStopSignals = false;
  // The conversion is one of a batch (StageConversion and the phases after
  // it, convert/conversion_steps.h): its backup and converted file are made
  // unnamed and wait for the batch to flush and name them.
  bool Stage = false;
  // A file refused as not of the source version is read once more as each
  // other version: the one it is a whole file of goes into the Outcome.
  bool TellOtherVersion = false;
};

// Shows the screen as it is, then runs the four steps.
Outcome ConvertFile(const ConversionRequest& request);

// CheckFile and LoadFile only, as ConvertFile runs them: what a conversion
// would come to before anything is written. Nothing is changed.
Outcome TryConversion(const ConversionRequest& request);

// The name of the version a layout belongs to ("v1.01/1.02"); empty for a
// layout that is not in the table of versions.
std::string_view VersionOf(const RecordLayout& layout);

}  // namespace convert

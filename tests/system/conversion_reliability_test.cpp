// The conversion under hostile conditions: killed or stopped by a signal in
// the middle of the backup or the rewrite, stopped by a file-size limit,
// links planted at the names it may take, and fed damaged files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "convert/conversion_steps.h"
#include "platform/dos/dos.h"
#include "platform/dos/new_file.h"
#include "program/named_files.h"
#include "tests/support/child_run.h"
#include "tests/support/conversion_run.h"
#include "tests/support/pairs.h"
#include "tests/support/temp_dir.h"
#include "tools/hhg_shapes.h"

namespace {

using namespace convert;
using testsupport::NamesIn;
using testsupport::ReadHostFile;
using testsupport::RunConversion;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class ReliabilityTest : public testsupport::WorkDirTest {
 protected:
  std::vector<std::string> HiddenEntries() const {
    std::vector<std::string> names;
    for (const std::string& name : Entries()) {
      if (name[0] == '.') names.push_back(name);
    }
    return names;
  }

  // What the picker's two passes would list here: directories, and files
  // with the default attribute set (read-only and archive, no hidden ones).
  std::set<std::string> Listed() const {
    std::set<std::string> names;
    namespace dos = platform::dos;
    for (std::uint8_t attr : {dos::kDirectory, std::uint8_t(dos::kReadOnly | dos::kArchive)}) {
      platform::dos::SearchRec rec;
      for (int e = platform::dos::FindFirst("*.*", attr, rec); e == 0;
           e = platform::dos::FindNext(rec)) {
        names.insert(platform::ToStd(rec.Name));
      }
    }
    return names;
  }

  // The longest of three undisturbed runs of HOME.HHG from original to
  // converted, timed from the moment started(child) says it is under way to
  // its end; every run converts the file and backs it up whole.
  void TimeUndisturbedRuns(const std::string& original, const std::string& converted,
                           const std::function<pid_t()>& start,
                           const std::function<bool(pid_t)>& started,
                           std::chrono::microseconds& longest) {
    longest = std::chrono::microseconds{0};
    for (int run = 0; run < 3; ++run) {
      Put("HOME.HHG", original);
      fs::remove(Path("HOME.$HG"));
      const pid_t undisturbed = start();
      ASSERT_TRUE(started(undisturbed)) << "the run gets under way";
      const auto begun = Clock::now();
      int status = 0;
      ASSERT_EQ(waitpid(undisturbed, &status, 0), undisturbed);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      longest = std::max(
          longest, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begun));
      ASSERT_TRUE(Get("HOME.HHG") == converted);
      ASSERT_TRUE(Get("HOME.$HG") == original);
      ASSERT_TRUE(HiddenEntries().empty());
    }
  }
};

// Sleeps a random time from 0 to most microseconds; gives the time slept.
long PauseUpTo(std::mt19937& rng, long most) {
  const long delay = static_cast<long>(rng() % static_cast<unsigned>(most + 1));
  const struct timespec pause = {delay / 1000000, (delay % 1000000) * 1000};
  nanosleep(&pause, nullptr);
  return delay;
}

// Sleeps a time spread evenly over the scales from most / 400 to most
// microseconds (log-uniform); gives the time slept. The kills then meet the
// early steps too when a loaded machine made the undisturbed runs, and so
// most, longer than the run it is measured against.
long PauseSpreadOver(std::mt19937& rng, long most) {
  const double least = std::max(1.0, static_cast<double>(most) / 400);
  std::uniform_real_distribution<double> scale(std::log(least),
                                               std::log(static_cast<double>(most) + 1));
  const long delay = static_cast<long>(std::exp(scale(rng)));
  const struct timespec pause = {delay / 1000000, (delay % 1000000) * 1000};
  nanosleep(&pause, nullptr);
  return delay;
}

hhggen::ShapeOptions LargeFile() {
  hhggen::ShapeOptions o;
  o.TheShape = hhggen::Shape::Household;
  o.Records = 30000;
  o.TheTexts = hhggen::Texts::Household;
  o.PresentLink = 0;
  o.ChildParent = 0;
  return o;
}

// Runs the backup and the rewrite of HOME.HHG in a child process; the child
// writes one byte to ready once the file is loaded, just before the backup
// begins.
pid_t StartRewrite(int ready) {
  const pid_t child = fork();
  if (child != 0) return child;
  testsupport::StartConverter();
  ConversionRequest request;
  request.Pair = &testsupport::kPair103;
  platform::Assign(request.Source.FileName, "HOME.HHG");
  Conversion c(request);
  if (!CheckFile(c) || !LoadFile(c)) _exit(2);
  const char byte = 1;
  if (write(ready, &byte, 1) != 1) _exit(3);
  BackupFile(c);
  WriteConverted(c);
  _exit(0);
}

void WaitReady(int ready) {
  char byte = 0;
  ASSERT_EQ(read(ready, &byte, 1), 1);
}

// An independent reading of a converted file: its records form exactly one
// pre-order sequence from the first record, with only the values 0, 1 and 2
// in its links and ParentLink 0 exactly for the top-level records.
bool WellFormed(const std::string& bytes, const RecordLayout& l) {
  if (bytes.size() % l.Size != 0) return false;
  const std::size_t count = bytes.size() / l.Size;
  std::vector<std::size_t> pendingDepths;
  std::size_t depth = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto* r = reinterpret_cast<const std::uint8_t*>(bytes.data()) + i * l.Size;
    const std::uint32_t parent = GetLink(r, l.ParentLink);
    const std::uint32_t next = GetLink(r, l.NextLink);
    const std::uint32_t child = GetLink(r, l.ChildLink);
    if (parent != (depth == 0 ? 0u : 2u) || (next != 0 && next != 2) || child > 2) return false;
    if (child == 2) {
      if (next == 2) pendingDepths.push_back(depth);
      ++depth;
    } else if (next != 2) {
      if (pendingDepths.empty()) return i + 1 == count;
      depth = pendingDepths.back();
      pendingDepths.pop_back();
    }
  }
  return count == 0;
}

// Killed at any moment of the backup or the rewrite, the chosen file is
// either the original or the complete conversion, never anything in
// between; the backup is complete or absent; and the new files have no name
// until they are complete.
TEST_F(ReliabilityTest, AKillDuringTheRewriteLeavesTheOriginalOrTheConversion) {
  hhggen::ShapeOptions o = LargeFile();
  const std::string original = hhggen::GenerateBytes(o);
  o.Version = 103;
  o.PresentLink = 2;
  o.ChildParent = 2;
  const std::string converted = hhggen::GenerateBytes(o);
  Put("HOME.HHG", original);

  const std::set<std::string> listed = Listed();
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // Undisturbed runs tell how long the kills have to spread over; the
  // longest of three, doubled, so a slow disk still sees every side.
  std::chrono::microseconds span{0};
  TimeUndisturbedRuns(
      original, converted, [&] { return StartRewrite(pipe_fds[1]); },
      [&](pid_t) {
        WaitReady(pipe_fds[0]);
        return true;
      },
      span);
  if (HasFatalFailure()) return;
  int status = 0;

  std::mt19937 rng(12345);
  int kills = 0, originals = 0, conversions = 0, backups = 0, strays = 0;
  for (int round = 0; round < 100; ++round) {
    Put("HOME.HHG", original);
    fs::remove(Path("HOME.$HG"));
    const pid_t child = StartRewrite(pipe_fds[1]);
    WaitReady(pipe_fds[0]);
    const long delay = PauseSpreadOver(rng, static_cast<long>(span.count()) * 2);
    kill(child, SIGKILL);
    ++kills;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string now = Get("HOME.HHG");
    const bool isOriginal = now == original;
    const bool isConversion = now == converted;
    ASSERT_TRUE(isOriginal || isConversion) << "round " << round << " after " << delay << " us";
    originals += isOriginal;
    conversions += isConversion;
    const bool backedUp = fs::exists(Path("HOME.$HG"));
    if (backedUp) {
      ++backups;
      EXPECT_TRUE(Get("HOME.$HG") == original) << "round " << round << ": a partial backup";
    }
    EXPECT_FALSE(isConversion && !backedUp) << "round " << round;
    // One moment leaves a file: after the complete replacement got its
    // hidden name and before the rename (Linux cannot link a file over
    // another). Then the chosen file is still the original and the stray
    // the whole conversion; nothing else is ever left.
    for (const std::string& name : HiddenEntries()) {
      ++strays;
      EXPECT_EQ(name, ".HOME.$$$") << "round " << round;
      EXPECT_TRUE(isOriginal && Get(name) == converted) << "round " << round << ": " << name;
      fs::remove(Path(name));
    }
    std::set<std::string> expected = listed;
    if (backedUp) expected.insert("HOME.$HG");
    EXPECT_EQ(Listed(), expected);
  }
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  std::printf("kills %d: originals %d, conversions %d, complete backups %d, stray files %d\n",
              kills, originals, conversions, backups, strays);
  // The kills met both sides of the rename and of the backup's naming.
  EXPECT_GT(originals, 0);
  EXPECT_GT(conversions, 0);
  EXPECT_GT(backups, conversions);
  EXPECT_LT(backups, kills);
}

// Runs the conversion of HOME.HHG in a child as `convert103 HOME.HHG` does,
// its stop signals caught, on a file system that refuses unnamed files: the
// backup and the replacement are made under hidden names.
pid_t StartNamedRunUnderHiddenNames() {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child != 0) return child;
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  platform::dos::RefuseUnnamedFiles = true;
  _exit(program::ConvertNamedFiles(testsupport::kPair103, {"HOME.HHG"}, "convert103"));
}

// True once the child is still running; false once it has ended (it is left
// to be waited for).
bool StillRunning(pid_t child) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

// A stop signal while the backup or the replacement is being made under its
// hidden name: the exit hook erases that name, so nothing is left but the
// original or the whole conversion, and the backup complete or absent.
TEST_F(ReliabilityTest, ASignalWhileAHiddenFileIsMadeLeavesNoHiddenFile) {
  hhggen::ShapeOptions o = LargeFile();
  const std::string original = hhggen::GenerateBytes(o);
  o.Version = 103;
  o.PresentLink = 2;
  o.ChildParent = 2;
  const std::string converted = hhggen::GenerateBytes(o);
  const std::set<std::string> listed = [&] {
    Put("HOME.HHG", original);
    return Listed();
  }();

  // Waits, while the child runs, for its first hidden file; true when seen.
  auto waitForHiddenFile = [&](pid_t child) {
    while (HiddenEntries().empty()) {
      if (!StillRunning(child)) return false;
    }
    return true;
  };
  // Undisturbed runs tell how long the hidden files may exist: from the
  // first one seen to the end of the run, the longest of three.
  std::chrono::microseconds span{0};
  TimeUndisturbedRuns(original, converted, StartNamedRunUnderHiddenNames, waitForHiddenFile, span);
  if (HasFatalFailure()) return;

  std::mt19937 rng(4711);
  int kills = 0, caught = 0, hiddenAtKill = 0, originals = 0, conversions = 0, strays = 0;
  // The pause follows the machine: a run that ended before its signal
  // shortens it, a run the signal stopped lengthens it, so the signals keep
  // meeting the hidden files however busy the machine is. At least 40
  // rounds, and more (up to 200) until both sides of the rename were met.
  const long longest = static_cast<long>(span.count());
  long pause = longest;
  for (int round = 0;
       round < 200 && (round < 40 || hiddenAtKill == 0 || originals == 0 || conversions == 0);
       ++round) {
    Put("HOME.HHG", original);
    fs::remove(Path("HOME.$HG"));
    const pid_t child = StartNamedRunUnderHiddenNames();
    if (waitForHiddenFile(child)) {
      PauseUpTo(rng, pause);
      hiddenAtKill += !HiddenEntries().empty();
      kill(child, SIGTERM);
      ++kills;
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "round " << round << ": the signal was not caught";
    ASSERT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 128 + SIGTERM)
        << "round " << round << ": exit " << WEXITSTATUS(status);
    caught += WEXITSTATUS(status) == 128 + SIGTERM;
    pause = WEXITSTATUS(status) == 0 ? std::max(1L, pause * 3 / 4)
                                     : std::min(4 * longest, pause * 5 / 4 + 1);
    const std::string now = Get("HOME.HHG");
    const bool isOriginal = now == original;
    const bool isConversion = now == converted;
    ASSERT_TRUE(isOriginal || isConversion) << "round " << round;
    originals += isOriginal;
    conversions += isConversion;
    const bool backedUp = fs::exists(Path("HOME.$HG"));
    if (backedUp) {
      EXPECT_TRUE(Get("HOME.$HG") == original) << "round " << round << ": a partial backup";
    }
    EXPECT_FALSE(isConversion && !backedUp) << "round " << round;
    for (const std::string& name : HiddenEntries()) {
      ++strays;
      ADD_FAILURE() << "round " << round << ": " << name << " left behind";
      fs::remove(Path(name));
    }
    std::set<std::string> expected = listed;
    if (backedUp) expected.insert("HOME.$HG");
    EXPECT_EQ(Listed(), expected) << "round " << round;
  }
  std::printf(
      "SIGTERM under hidden names: kills %d (caught %d, a hidden file there %d): "
      "originals %d, conversions %d, stray files %d\n",
      kills, caught, hiddenAtKill, originals, conversions, strays);
  // The signals met the hidden files and both sides of the rename.
  EXPECT_GT(hiddenAtKill, 0);
  EXPECT_GT(originals, 0);
  EXPECT_GT(conversions, 0);
}

// Links planted by another user at every name the backup and the rewrite
// may take, leading to files outside the directory: nothing outside
// changes, the links stay links, and the file is backed up and converted.
class PlantedLinksTest : public ReliabilityTest, public testing::WithParamInterface<bool> {
 protected:
  void TearDown() override { platform::dos::RefuseUnnamedFiles = false; }
};

TEST_P(PlantedLinksTest, LinksAtTheNamesTakenChangeNothingOutside) {
  platform::dos::RefuseUnnamedFiles = GetParam();
  const std::string original = hhggen::GenerateBytes(LargeFile());
  Put("HOME.HHG", original);
  chmod(work.c_str(), 0777);  // a directory others may write in
  const std::vector<std::string> planted = {".HOME.$$$", ".HOME.$$$1", ".HOME.$$$2", "HOME.$HG",
                                            "HOME.$H1"};
  const std::string outside = dir / "OUTSIDE";
  fs::create_directory(outside);
  constexpr uid_t kOther = 65534;
  for (const std::string& name : planted) {
    const std::string victim = outside + "/" + name;
    testsupport::WriteHostFile(victim, "victim " + name);
    chmod(victim.c_str(), 0600);
    fs::create_symlink(victim, Path(name));
    if (geteuid() == 0) {
      ASSERT_EQ(lchown(Path(name).c_str(), kOther, kOther), 0);
    }
  }
  struct stat before[5];
  for (std::size_t i = 0; i < planted.size(); ++i) {
    ASSERT_EQ(stat((outside + "/" + planted[i]).c_str(), &before[i]), 0);
  }

  const auto result = RunConversion(testsupport::kPair103, "HOME.HHG");
  EXPECT_TRUE(result.Loaded);
  EXPECT_TRUE(result.Messages.empty());

  int changed = 0;
  for (std::size_t i = 0; i < planted.size(); ++i) {
    const std::string victim = outside + "/" + planted[i];
    struct stat after {};
    ASSERT_EQ(stat(victim.c_str(), &after), 0);
    const bool same = ReadHostFile(victim) == "victim " + planted[i] &&
                      after.st_uid == before[i].st_uid && after.st_mode == before[i].st_mode &&
                      after.st_mtim.tv_sec == before[i].st_mtim.tv_sec &&
                      after.st_mtim.tv_nsec == before[i].st_mtim.tv_nsec;
    changed += !same;
  }
  std::printf("%s: %zu links planted as uid %u, files outside changed %d\n",
              GetParam() ? "hidden names" : "unnamed files", planted.size(),
              geteuid() == 0 ? kOther : geteuid(), changed);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(NamesIn(outside).size(), planted.size());
  // The planted backup link was kept as an earlier backup; the hidden links
  // are where they were.
  for (const char* name : {".HOME.$$$", ".HOME.$$$1", ".HOME.$$$2", "HOME.$H1", "HOME.$H2"}) {
    EXPECT_TRUE(fs::is_symlink(Path(name))) << name;
  }
  EXPECT_FALSE(fs::is_symlink(Path("HOME.$HG")));
  EXPECT_TRUE(Get("HOME.$HG") == original);
  EXPECT_TRUE(WellFormed(Get("HOME.HHG"), kLayout103));
  chmod(work.c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Ways, PlantedLinksTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "HiddenNames" : "UnnamedFiles");
                         });

// A rewrite that runs into a file-size limit stops with run-time error 101;
// the chosen file is as it was and no hidden file is left.
TEST_F(ReliabilityTest, AFileSizeLimitDuringTheRewriteIsError101WithTheOriginalIntact) {
  const std::string original = hhggen::GenerateBytes(LargeFile());
  Put("HOME.HHG", original);
  const std::string errors = dir / "stderr.txt";
  const int code = testsupport::InChild([&] {
    const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDERR_FILENO);
    signal(SIGXFSZ, SIG_IGN);
    // Room for the backup, not for the larger converted file.
    const rlim_t room = original.size() + 4096;
    const struct rlimit limit = {room, room};
    setrlimit(RLIMIT_FSIZE, &limit);
    RunConversion(testsupport::kPair103, "HOME.HHG");
    return 0;
  });
  ASSERT_NE(code, -1);
  EXPECT_EQ(code, 101);
  EXPECT_EQ(ReadHostFile(errors).rfind("Runtime error 101 at ", 0), 0u) << ReadHostFile(errors);
  EXPECT_TRUE(Get("HOME.HHG") == original);
  EXPECT_TRUE(Get("HOME.$HG") == original);
  EXPECT_TRUE(HiddenEntries().empty());
}

// Random and damaged files of sizes around whole numbers of records, under
// plenty of memory and under too little: each is rejected with its message
// (and left alone) or converted into a well-formed file, never a crash.
TEST_F(ReliabilityTest, RandomAndDamagedFilesAreRejectedOrConverted) {
  std::mt19937 rng(2024);
  auto below = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  int converted = 0, rejected = 0, outOfMemory = 0;
  for (int round = 0; round < 3000; ++round) {
    const ConversionPair& pair = round % 2 == 0 ? testsupport::kPair103 : testsupport::kPair104;
    const std::size_t size = round % 3 == 0 ? 94u : 114u;
    std::string bytes;
    if (round % 4 == 0) {
      // Random bytes, the first record's ParentLink mostly cleared.
      bytes.resize((1 + below(40)) * size + below(3) - 1);
      for (char& b : bytes) b = static_cast<char>(rng());
    } else {
      // A good file of the source version, damaged in a few places.
      hhggen::ShapeOptions o;
      o.Version = pair.Source->Size == 94 ? 102 : 103;
      o.TheShape = static_cast<hhggen::Shape>(below(5));
      o.Records = static_cast<std::int64_t>(below(60));
      o.Seed = static_cast<std::uint32_t>(round);
      o.MarkerEvery = static_cast<std::int64_t>(below(4));
      o.PresentLink = 0;
      o.ChildParent = 0;
      o.TheTexts = static_cast<hhggen::Texts>(below(4));
      bytes = hhggen::GenerateBytes(o);
      for (std::size_t k = below(6); k > 0 && !bytes.empty(); --k) {
        bytes[below(bytes.size())] = static_cast<char>(rng() % 3 == 0 ? rng() % 3 : rng());
      }
      if (below(5) == 0 && !bytes.empty()) bytes.resize(bytes.size() - below(bytes.size()));
    }
    if (bytes.size() >= pair.Source->ParentLink + 4u && below(3) != 0) {
      for (int k = 0; k < 4; ++k) bytes[pair.Source->ParentLink + k] = 0;
    }
    Put("FUZZ.HHG", bytes);
    const std::size_t budget = below(4) == 0 ? below(70) * 150 : std::size_t{1} << 24;
    testsupport::StartConverter(budget);
    const auto result = RunConversion(pair, "FUZZ.HHG");
    const std::string now = Get("FUZZ.HHG");
    if (result.Loaded) {
      ++converted;
      ASSERT_TRUE(result.Messages.empty()) << round;
      ASSERT_TRUE(WellFormed(now, *pair.Target)) << round;
      ASSERT_LE(now.size() / pair.Target->Size, bytes.size() / pair.Source->Size) << round;
      ASSERT_TRUE(Get("FUZZ.$HG") == bytes) << round;
    } else {
      ASSERT_EQ(result.Messages.size(), 1u) << round;
      const bool memory = result.Outcome.Refused == convert::Refusal::OutOfMemory;
      ASSERT_EQ(result.Messages[0], memory ? std::string(" Not enough memory to add record ")
                                           : " Sorry, but FUZZ.HHG" + NotVersionText(pair))
          << round;
      outOfMemory += memory;
      rejected += !memory;
      ASSERT_TRUE(now == bytes) << round;
    }
    fs::remove(Path("FUZZ.$HG"));
    ASSERT_TRUE(HiddenEntries().empty()) << round;
  }
  EXPECT_GT(converted, 500);
  EXPECT_GT(rejected, 500);
  EXPECT_GT(outOfMemory, 50);
}

}  // namespace

// convert103 over many small files named on one command line, beside a
// floor that makes the same changes on disk and nothing else, in
// interleaved rounds. For each file the floor reads it once, writes its
// backup (an unnamed file, put on disk, named NAME.$HG, the directory put
// on disk) and its converted bytes (computed beforehand: an unnamed file,
// put on disk, named by a hidden name, renamed over the file, the directory
// put on disk). Prints min and median of each and their ratio. A second
// floor names the unnamed files directly (linkat AT_EMPTY_PATH, allowed a
// program with CAP_DAC_READ_SEARCH) rather than through /proc, as the
// program does where it may.
//   named_files_bench [DIRECTORY...]   (default /tmp and /dev/shm; files: 1000)
//   HHG_BENCH_FILES=N HHG_BENCH_ROUNDS=R to change the counts
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/hhg_shapes.h"

namespace {

using Clock = std::chrono::steady_clock;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::perror(what);
    std::exit(1);
  }
}

struct Sample {
  std::string Name;
  std::string Original;   // v1.01/1.02
  std::string Converted;  // v1.03, what the conversion writes
};

std::vector<Sample> MakeSamples(int files) {
  std::vector<Sample> samples;
  for (int i = 0; i < files; ++i) {
    hhggen::ShapeOptions o;
    o.Records = 20 + i % 80;
    o.Seed = static_cast<std::uint32_t>(i);
    o.TheTexts = hhggen::Texts::Household;
    Sample s;
    s.Name = "file" + std::to_string(i) + ".hhg";
    o.Version = 102;
    s.Original = hhggen::GenerateBytes(o);
    o.Version = 103;
    s.Converted = hhggen::GenerateBytes(o);
    samples.push_back(s);
  }
  return samples;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Check(fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
        path.c_str());
  close(fd);
}

// An empty directory holding the original files.
void Fresh(const std::string& dir, const std::vector<Sample>& samples) {
  Check(std::system(("rm -rf '" + dir + "' && mkdir '" + dir + "'").c_str()) == 0, "fresh");
  for (const Sample& s : samples) WriteFile(dir + "/" + s.Name, s.Original);
  sync();
}

void WriteAll(int fd, const std::string& bytes) {
  Check(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "write");
}

void LinkAt(int fd, int dir, const std::string& name, bool direct) {
  if (direct && linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) return;
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  Check(linkat(AT_FDCWD, self, dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0, "linkat");
}

void Floor(const std::string& dirPath, const std::vector<Sample>& samples, bool direct) {
  const int dir = open(dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Check(dir >= 0, "directory");
  std::string buffer;
  for (const Sample& s : samples) {
    const int in = openat(dir, s.Name.c_str(), O_RDONLY | O_CLOEXEC);
    Check(in >= 0, "open");
    buffer.resize(s.Original.size());
    Check(read(in, buffer.data(), buffer.size()) == static_cast<ssize_t>(buffer.size()), "read");
    close(in);
    const int backup = openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    Check(backup >= 0, "backup");
    WriteAll(backup, buffer);
    Check(fsync(backup) == 0, "fsync");
    LinkAt(backup, dir, s.Name.substr(0, s.Name.size() - 4) + ".$HG", direct);
    close(backup);
    Check(fsync(dir) == 0, "fsync directory");
    const int out = openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    Check(out >= 0, "new file");
    WriteAll(out, s.Converted);
    Check(fsync(out) == 0, "fsync");
    const std::string hidden = "." + s.Name.substr(0, s.Name.size() - 4) + ".$$$";
    LinkAt(out, dir, hidden, direct);
    Check(renameat(dir, hidden.c_str(), dir, s.Name.c_str()) == 0, "rename");
    Check(fsync(dir) == 0, "fsync directory");
    close(out);
  }
  close(dir);
}

void Program(const std::string& program, const std::string& dir,
             const std::vector<Sample>& samples) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const Sample& s : samples) argv.push_back(const_cast<char*>(s.Name.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(null, 1);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  Check(waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0,
        "convert103");
}

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// True when every file of the directory is its conversion, as the floor
// leaves it too.
bool AllConverted(const std::string& dir, const std::vector<Sample>& samples) {
  for (const Sample& s : samples) {
    const int fd = open((dir + "/" + s.Name).c_str(), O_RDONLY);
    std::string bytes(s.Converted.size() + 1, '\0');
    const ssize_t n = read(fd, bytes.data(), bytes.size());
    close(fd);
    if (n != static_cast<ssize_t>(s.Converted.size()) ||
        bytes.compare(0, s.Converted.size(), s.Converted) != 0) {
      return false;
    }
  }
  return true;
}

void Bench(const std::string& root, const std::string& program, const std::vector<Sample>& samples,
           int rounds) {
  char made[4096];
  std::snprintf(made, sizeof made, "%s/hhgnamedXXXXXX", root.c_str());
  Check(mkdtemp(made) != nullptr, root.c_str());
  const std::string dir = std::string(made) + "/run";
  std::vector<double> floors, directFloors, programs;
  for (int round = 0; round < rounds; ++round) {
    Fresh(dir, samples);
    auto start = Clock::now();
    Floor(dir, samples, false);
    floors.push_back(Seconds(start));
    Check(AllConverted(dir, samples), "floor result");
    Fresh(dir, samples);
    start = Clock::now();
    Floor(dir, samples, true);
    directFloors.push_back(Seconds(start));
    Check(AllConverted(dir, samples), "floor result");
    Fresh(dir, samples);
    start = Clock::now();
    Program(program, dir, samples);
    programs.push_back(Seconds(start));
    Check(AllConverted(dir, samples), "convert103 result");
  }
  Check(std::system(("rm -rf '" + std::string(made) + "'").c_str()) == 0, "clean up");
  const double floorMin = *std::min_element(floors.begin(), floors.end());
  const double programMin = *std::min_element(programs.begin(), programs.end());
  const double directMin = *std::min_element(directFloors.begin(), directFloors.end());
  std::printf("%s: %zu files, %d interleaved rounds\n", root.c_str(), samples.size(), rounds);
  std::printf("  convert103 FILE...  min %8.3f s  median %8.3f s\n", programMin, Median(programs));
  std::printf("  floor               min %8.3f s  median %8.3f s\n", floorMin, Median(floors));
  std::printf("  ratio               min %8.2f    median %8.2f\n", programMin / floorMin,
              Median(programs) / Median(floors));
  std::printf("  floor, direct links min %8.3f s  median %8.3f s\n", directMin,
              Median(directFloors));
  std::printf("  ratio to it         min %8.2f    median %8.2f\n", programMin / directMin,
              Median(programs) / Median(directFloors));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> roots;
  for (int i = 1; i < argc; ++i) roots.push_back(argv[i]);
  if (roots.empty()) roots = {"/tmp", "/dev/shm"};
  const char* files = std::getenv("HHG_BENCH_FILES");
  const char* rounds = std::getenv("HHG_BENCH_ROUNDS");
  const std::vector<Sample> samples = MakeSamples(files ? std::atoi(files) : 1000);
  // The program built beside this one.
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  Check(n > 0, "/proc/self/exe");
  std::string program(self, static_cast<std::size_t>(n));
  program = program.substr(0, program.rfind('/'));
  program = program.substr(0, program.rfind('/')) + "/convert103";
  for (const std::string& root : roots) {
    Bench(root, program, samples, rounds ? std::atoi(rounds) : 5);
  }
  return 0;
}

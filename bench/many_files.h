#pragma once
// What the benchmarks over many small files named on one command line
// share: the files (v1.01/1.02 of 20 to 99 records, made with hhggen's
// shapes, and their v1.03 conversions), a directory made anew holding
// them, a program run over them, the check of its result and the
// converter built beside the benchmark.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/hhg_shapes.h"

namespace bench {

// Ends the program, saying what failed, unless ok.
inline void Check(bool ok, const char* what) {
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

inline std::vector<Sample> MakeSamples(int files) {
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

inline std::vector<std::string> NamesOf(const std::vector<Sample>& samples) {
  std::vector<std::string> names;
  for (const Sample& s : samples) names.push_back(s.Name);
  return names;
}

inline std::string ReadFile(const std::string& path) {
  std::string bytes;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char block[65536];
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) {
    bytes.append(block, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Check(fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
        path.c_str());
  close(fd);
}

// An empty directory holding the original files.
inline void Fresh(const std::string& dir, const std::vector<Sample>& samples) {
  Check(std::system(("rm -rf '" + dir + "' && mkdir '" + dir + "'").c_str()) == 0, "fresh");
  for (const Sample& s : samples) WriteFile(dir + "/" + s.Name, s.Original);
  sync();
}

// Runs program with the arguments in dir, its output thrown away; it must
// end with 0.
inline void RunIn(const std::string& dir, const std::string& program,
                  std::vector<std::string> args) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (std::string& a : args) argv.push_back(a.data());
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
        program.c_str());
}

// True when every file of the directory has its converted size and its
// backup is the original; with exact, when the file is its conversion too.
inline bool AllConverted(const std::string& dir, const std::vector<Sample>& samples, bool exact) {
  for (const Sample& s : samples) {
    const std::string file = ReadFile(dir + "/" + s.Name);
    const std::string backup = ReadFile(dir + "/" + s.Name.substr(0, s.Name.size() - 4) + ".$HG");
    if (file.size() != s.Converted.size() || (exact && file != s.Converted) ||
        backup != s.Original) {
      return false;
    }
  }
  return true;
}

// This program's own path.
inline std::string SelfPath() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  Check(n > 0, "/proc/self/exe");
  return std::string(self, static_cast<std::size_t>(n));
}

// The program of that name built beside the benchmarks (in the build
// directory above bench/).
inline std::string BuiltProgram(const std::string& bench, const std::string& name) {
  std::string dir = bench.substr(0, bench.rfind('/'));
  return dir.substr(0, dir.rfind('/')) + "/" + name;
}

}  // namespace bench

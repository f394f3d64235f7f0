#include "platform/dos/names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/attributes.h"
#include "platform/dos/errors.h"
#include "platform/dos/find.h"
#include "platform/dos/paths.h"
#include "tests/support/first_reading_names.h"
#include "tests/support/temp_dir.h"

namespace dos = platform::dos;

namespace {

// host name -> DOS name
std::map<std::string, std::string> NamesOf(std::vector<std::string> hostNames) {
  std::map<std::string, std::string> byHost;
  for (const testsupport::DosName& n : testsupport::FirstReadingNames(std::move(hostNames))) {
    byHost[n.Host] = n.Dos;
  }
  return byHost;
}

struct ValidCase {
  const char* What;
  const char* Name;
  bool Valid;
};

// The name in quotes, its bytes outside printable ASCII as \xNN.
std::string Quoted(std::string_view name) {
  std::string out = "\"";
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      out.push_back(c);
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      out += {'\\', 'x', kHex[u >> 4], kHex[u & 15]};
    }
  }
  return out + "\"";
}

void PrintTo(const ValidCase& c, std::ostream* os) { *os << Quoted(c.Name); }

class Valid83 : public ::testing::TestWithParam<ValidCase> {};

TEST_P(Valid83, OnceUpperCased) {
  EXPECT_EQ(dos::IsValid83(GetParam().Name), GetParam().Valid) << GetParam().Name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Valid83,
    ::testing::Values(
        ValidCase{"UpperCase", "HOUSE.HHG", true}, ValidCase{"LowerCase", "house.hhg", true},
        ValidCase{"EightAndThree", "ABCDEFGH.ABC", true},
        ValidCase{"DollarSign", "HOUSE.$HG", true}, ValidCase{"Tilde", "~1", true},
        ValidCase{"OneLetter", "A", true}, ValidCase{"BaseOfNine", "ABCDEFGHI", false},
        ValidCase{"ExtensionOfFour", "A.ABCD", false}, ValidCase{"EmptyBase", ".A", false},
        ValidCase{"EmptyExtension", "A.", false}, ValidCase{"TwoDots", "A.B.C", false},
        ValidCase{"Blank", "A B", false}, ValidCase{"Plus", "A+B", false},
        ValidCase{"Semicolon", "A;B", false}, ValidCase{"Brackets", "A[1]", false},
        ValidCase{"NonAscii", "caf\xC3\xA9", false}, ValidCase{"ControlCharacter", "A\x01", false},
        ValidCase{"Delete", "A\x7F", false}, ValidCase{"Empty", "", false}),
    [](const auto& c) { return std::string(c.param.What); });

struct NameCase {
  const char* What;
  const char* Host;
  const char* Dos;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << Quoted(c.Host) << " is " << c.Dos; }

class AliasOfOneName : public ::testing::TestWithParam<NameCase> {};

TEST_P(AliasOfOneName, InADirectoryOfItsOwn) {
  EXPECT_EQ(NamesOf({GetParam().Host})[GetParam().Host], GetParam().Dos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AliasOfOneName,
    ::testing::Values(
        // a name that fits 8.3 is itself in upper case
        NameCase{"LowerCase83", "house.hhg", "HOUSE.HHG"},
        NameCase{"MixedCaseWithoutExtension", "Readme", "README"},
        NameCase{"DollarSignInTheExtension", "HOUSE.$HG", "HOUSE.$HG"},
        // every other name: six characters of the base, ~N, three of the
        // last extension; characters DOS does not allow are left out
        NameCase{"LongBase", "household.hhg", "HOUSEH~1.HHG"},
        NameCase{"Blank", "my file.txt", "MYFILE~1.TXT"}, NameCase{"Plus", "a+b.txt", "AB~1.TXT"},
        NameCase{"NonAsciiBase", "caf\xC3\xA9.txt", "CAF~1.TXT"},
        NameCase{"TwoExtensions", "archive.tar.gz", "ARCHIV~1.GZ"},
        NameCase{"LongExtension", "page.html", "PAGE~1.HTM"},
        NameCase{"LeadingDot", ".bashrc", "BASHRC~1"},
        NameCase{"LeadingDotAndExtension", ".config.json", "CONFIG~1.JSO"},
        NameCase{"TrailingDot", "A.", "A~1"},
        NameCase{"NonAsciiExtension", "abc.\xC3\xA9", "ABC~1"},
        NameCase{"NoValidBaseCharacter", "\xE6\x97\xA5\xE6\x9C\xAC.txt", "~1.TXT"}),
    [](const auto& c) { return std::string(c.param.What); });

TEST(DosNames, OfTwoEqualUpperCaseFormsTheFirstInByteOrderKeepsIt) {
  auto names = NamesOf({"house.hhg", "HOUSE.HHG"});
  EXPECT_EQ(names["HOUSE.HHG"], "HOUSE.HHG");
  EXPECT_EQ(names["house.hhg"], "HOUSE~1.HHG");
  names = NamesOf({"house.hhg", "House.Hhg"});
  EXPECT_EQ(names["House.Hhg"], "HOUSE.HHG");
  EXPECT_EQ(names["house.hhg"], "HOUSE~1.HHG");
}

TEST(DosNames, AliasesAreNumberedInTheByteOrderOfTheHostNames) {
  std::vector<std::string> hosts;
  for (int i = 1; i <= 12; ++i) hosts.push_back("longname" + std::to_string(i));
  auto names = NamesOf(hosts);
  // byte order: longname1, longname10, longname11, longname12, longname2 ...
  EXPECT_EQ(names["longname1"], "LONGNA~1");
  EXPECT_EQ(names["longname10"], "LONGNA~2");
  EXPECT_EQ(names["longname12"], "LONGNA~4");
  EXPECT_EQ(names["longname2"], "LONGNA~5");
  EXPECT_EQ(names["longname6"], "LONGNA~9");
  // from ~10 on the base gives up a character, so the alias stays 8 long
  EXPECT_EQ(names["longname7"], "LONGN~10");
  EXPECT_EQ(names["longname9"], "LONGN~12");
}

TEST(DosNames, AValidNameKeepsItsFormAgainstAnAliasThatWouldTakeIt) {
  // "longnamefile" comes first in byte order, yet LONGNA~1 is a real name.
  auto names = NamesOf({"longnamefile", "longna~1"});
  EXPECT_EQ(names["longna~1"], "LONGNA~1");
  EXPECT_EQ(names["longnamefile"], "LONGNA~2");
}

TEST(DosNames, AreTheSameWhateverOrderTheHostGivesAndSortedByDosName) {
  std::vector<std::string> hosts = {"zeta.txt",     "Alpha",       "my file.txt", "HOUSE.HHG",
                                    "house.hhg",    "household.x", ".hidden",     "b+c",
                                    "mixedCase.Hh", "_under"};
  const auto first = testsupport::FirstReadingNames(hosts);
  std::reverse(hosts.begin(), hosts.end());
  const auto second = testsupport::FirstReadingNames(hosts);
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].Host, second[i].Host);
    EXPECT_EQ(first[i].Dos, second[i].Dos);
    if (i > 0) {
      EXPECT_LT(first[i - 1].Dos, first[i].Dos);
    }
  }
}

TEST(DosNames, AreDistinctInABigDirectoryOfSimilarNames) {
  std::vector<std::string> hosts;
  for (int i = 0; i < 3000; ++i) {
    hosts.push_back("household inventory " + std::to_string(i) + ".hhg");
    hosts.push_back("HOUSE" + std::to_string(i % 1000) + ".hhg");
    hosts.push_back("house" + std::to_string(i % 1000) + ".hhg");
  }
  const auto names = testsupport::FirstReadingNames(hosts);
  for (std::size_t i = 1; i < names.size(); ++i) {
    ASSERT_LT(names[i - 1].Dos, names[i].Dos);
    ASSERT_TRUE(dos::IsValid83(names[i].Dos)) << names[i].Dos;
  }
}

TEST(DosNames, DotNamesAreHiddenButDotAndDotDotNever) {
  constexpr mode_t kFile = S_IFREG | 0644;
  EXPECT_EQ(dos::AttrOf(".bashrc", kFile, false), dos::kArchive | dos::kHidden);
  EXPECT_EQ(dos::AttrOf(".cache", S_IFDIR | 0755, false), dos::kDirectory | dos::kHidden);
  EXPECT_EQ(dos::AttrOf(".", S_IFDIR | 0755, false), dos::kDirectory);
  EXPECT_EQ(dos::AttrOf("..", S_IFDIR | 0755, false), dos::kDirectory);
}

// A directory W whose entries change while the program runs: the names it
// has once shown keep meaning the same host entries.
class StableNames : public ::testing::Test {
 protected:
  testsupport::TempDir tmp;
  std::string w = tmp / "W";
  std::string dosW = testsupport::DosPathOf(w) + "\\";

  void SetUp() override { ASSERT_EQ(mkdir(w.c_str(), 0755), 0); }

  void Make(const std::string& name) { ASSERT_EQ(mkdir((w + "/" + name).c_str(), 0755), 0); }
  void Remove(const std::string& name) { ASSERT_EQ(rmdir((w + "/" + name).c_str()), 0); }

  // The DOS names find-first and find-next give, in their order.
  std::vector<std::string> Listing() {
    std::vector<std::string> names;
    dos::SearchRec rec;
    for (int r = dos::FindFirst(dosW + "*.*", 0x16, rec); r == dos::kOk; r = dos::FindNext(rec)) {
      const std::string name = platform::ToStd(rec.Name);
      if (name != "." && name != "..") names.push_back(name);
    }
    return names;
  }

  // The host name a DOS name in W resolves to, or an error.
  std::string HostOf(const std::string& dosName) {
    std::string host;
    const int error = dos::ResolvePath(dosW + dosName, host);
    if (error != dos::kOk) return "error " + std::to_string(error);
    return host.substr(w.size() + 1);
  }
};

TEST_F(StableNames, TheFirstReadingGivesTheNamesOfTheDirectoryRule) {
  const std::vector<std::string> hosts = {"householdB", "HOUSEHOLD0", "householdA",  "house.hhg",
                                          "HOUSE.HHG",  "longna~1",   "longnamefile"};
  for (const std::string& name : hosts) Make(name);
  std::vector<std::string> expected;
  for (const testsupport::DosName& n : testsupport::FirstReadingNames(hosts)) {
    expected.push_back(n.Dos);
  }
  EXPECT_EQ(Listing(), expected);
  EXPECT_EQ(HostOf("HOUSEH~1"), "HOUSEHOLD0");
}

TEST_F(StableNames, ANewSiblingGetsTheLowestFreeNumber) {
  Make("householdA");
  EXPECT_EQ(Listing(), std::vector<std::string>{"HOUSEH~1"});
  Make("HOUSEHOLD0");  // before householdA in byte order
  EXPECT_EQ(Listing(), (std::vector<std::string>{"HOUSEH~1", "HOUSEH~2"}));
  EXPECT_EQ(HostOf("HOUSEH~1"), "householdA");
  EXPECT_EQ(HostOf("HOUSEH~2"), "HOUSEHOLD0");
}

TEST_F(StableNames, TheAliasOfARemovedEntryIsNotGivenToAnother) {
  Make("long name one");
  Make("long name two");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"LONGNA~1", "LONGNA~2"}));
  Remove("long name one");
  Make("long name zero");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"LONGNA~2", "LONGNA~3"}));
  EXPECT_EQ(HostOf("LONGNA~1"), "LONGNA~1");  // names nothing: a new file's name as given
  EXPECT_EQ(HostOf("LONGNA~3"), "long name zero");
  // the same host name back again is the same entry to DOS
  Make("long name one");
  EXPECT_EQ(HostOf("LONGNA~1"), "long name one");
}

TEST_F(StableNames, AnOldAliasResolvesToTheSameEntryAfterItsSiblingsChange) {
  Make("householdB");
  EXPECT_EQ(HostOf("HOUSEH~1"), "householdB");  // the walk reads W first
  Make("householdA");
  Make("HOUSEHOLD0");
  Make("HOUSEH~1");  // a valid name that an alias already has
  EXPECT_EQ(HostOf("HOUSEH~1"), "householdB");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"HOUSEH~1", "HOUSEH~2", "HOUSEH~3", "HOUSEH~4"}));
  EXPECT_EQ(HostOf("HOUSEH~2"), "HOUSEHOLD0");
  EXPECT_EQ(HostOf("HOUSEH~3"), "HOUSEH~1");
  EXPECT_EQ(HostOf("HOUSEH~4"), "householdA");
  Remove("HOUSEHOLD0");
  EXPECT_EQ(HostOf("HOUSEH~1"), "householdB");
  EXPECT_EQ(HostOf("househ~4"), "householdA");
}

TEST_F(StableNames, ALaterEntryOfTheSameUpperCaseFormGetsAnAlias) {
  Make("house.hhg");
  EXPECT_EQ(Listing(), std::vector<std::string>{"HOUSE.HHG"});
  Make("HOUSE.HHG");  // first in byte order, but later
  EXPECT_EQ(Listing(), (std::vector<std::string>{"HOUSE.HHG", "HOUSE~1.HHG"}));
  EXPECT_EQ(HostOf("HOUSE.HHG"), "house.hhg");
  EXPECT_EQ(HostOf("HOUSE~1.HHG"), "HOUSE.HHG");
  // a valid name whose form is free again takes it
  Remove("house.hhg");
  Make("House.Hhg");
  EXPECT_EQ(HostOf("HOUSE.HHG"), "House.Hhg");
  EXPECT_EQ(HostOf("HOUSE~1.HHG"), "HOUSE.HHG");
}

TEST_F(StableNames, AHostNameBackAfterItsFormWasTakenGetsAnAlias) {
  Make("house.hhg");
  EXPECT_EQ(Listing(), std::vector<std::string>{"HOUSE.HHG"});
  Remove("house.hhg");
  Make("HOUSE.HHG");
  EXPECT_EQ(Listing(), std::vector<std::string>{"HOUSE.HHG"});
  Make("house.hhg");
  EXPECT_EQ(HostOf("HOUSE.HHG"), "HOUSE.HHG");
  EXPECT_EQ(HostOf("HOUSE~1.HHG"), "house.hhg");
}

TEST_F(StableNames, TheCurrentDirectoryKeepsItsAlias) {
  Make("householdA");
  testsupport::ScopedCwd cwd(w + "/householdA");
  platform::String<80> dir;
  ASSERT_TRUE(dos::GetCurrentDir(0, dir));
  EXPECT_EQ(platform::ToStd(dir), dosW + "HOUSEH~1");
  Make("HOUSEHOLD0");
  ASSERT_TRUE(dos::GetCurrentDir(0, dir));
  EXPECT_EQ(platform::ToStd(dir), dosW + "HOUSEH~1");
  EXPECT_EQ(HostOf("HOUSEH~2"), "HOUSEHOLD0");
}

TEST_F(StableNames, HeldSearchesNameEntriesAsTheOthersDo) {
  Make("householdA");
  EXPECT_EQ(Listing(), std::vector<std::string>{"HOUSEH~1"});
  Make("HOUSEHOLD0");
  dos::HoldDirectories();
  EXPECT_EQ(Listing(), (std::vector<std::string>{"HOUSEH~1", "HOUSEH~2"}));
  EXPECT_EQ(HostOf("HOUSEH~2"), "HOUSEHOLD0");
  dos::ReleaseDirectories();
  EXPECT_EQ(HostOf("HOUSEH~1"), "householdA");
}

// A directory is known by all of its identity: one made again with the
// same device and inode (the file system reused them) but another
// generation or birth time is named afresh, as at a first reading.
TEST(DosNamesOfDirectory, ADirectoryOfAnotherGenerationOrBirthIsNamedAfresh) {
  const dos::DirIdentity first{static_cast<dev_t>(-2), 9, 1, 100};
  const std::vector<std::string_view> before = {"householdA", "householdB"};
  const std::vector<std::string_view> after = {"HOUSEHOLD0", "householdA"};
  std::vector<dos::DosKey> names;
  std::vector<std::uint32_t> order;
  dos::DosNamesOfDirectory(first, before, names, order);
  dos::DosNamesOfDirectory(first, after, names, order);
  // The same directory read again: householdA keeps HOUSEH~1.
  EXPECT_EQ(names[1].View(), "HOUSEH~1");
  for (const dos::DirIdentity& other :
       {dos::DirIdentity{first.Dev, first.Ino, 2, first.Birth},
        dos::DirIdentity{first.Dev, first.Ino, first.Generation, 200}}) {
    dos::DosNamesOfDirectory(other, after, names, order);
    // A first reading: the names are given in byte order, HOUSEHOLD0 first.
    EXPECT_EQ(names[0].View(), "HOUSEH~1");
    EXPECT_EQ(names[1].View(), "HOUSEH~2");
  }
}

// Many readings of one directory whose entries come and go: at every
// reading the names are distinct valid 8.3 names in DOS order, an entry
// listed by two readings in a row keeps its name, and no DOS name ever
// passes from one host name to another.
TEST(DosNamesOfDirectory, KeepEveryNameThroughManyChanges) {
  const dos::DirIdentity id{static_cast<dev_t>(-1), 1, 7, 0};
  std::set<std::string> pool;
  for (int i = 0; i < 40; ++i) {
    pool.insert("household " + std::to_string(i) + ".hhg");
    pool.insert("HOUSE" + std::to_string(i % 8) + ".HHG");
    pool.insert("house" + std::to_string(i % 8) + ".hhg");
    pool.insert("HOUSEH~" + std::to_string(i % 5 + 1) + ".HHG");
  }
  std::map<std::string, std::string> last;     // host -> DOS name at the last reading
  std::map<std::string, std::string> ownerOf;  // DOS name -> the host name it was given to
  unsigned seed = 12345;
  for (int round = 0; round < 60; ++round) {
    std::vector<std::string_view> hosts;
    for (const std::string& name : pool) {
      seed = seed * 1103515245u + 12345u;
      if ((seed >> 16) % 3 != 0) hosts.push_back(name);
    }
    if (round % 2 == 1) std::reverse(hosts.begin(), hosts.end());  // the host's order is its own
    std::vector<dos::DosKey> names;
    std::vector<std::uint32_t> order;
    dos::DosNamesOfDirectory(id, hosts, names, order);
    ASSERT_EQ(names.size(), hosts.size());
    ASSERT_EQ(order.size(), hosts.size());
    std::map<std::string, std::string> now;
    for (std::size_t k = 0; k < order.size(); ++k) {
      const std::string host(hosts[order[k]]);
      const std::string name(names[order[k]].View());
      ASSERT_TRUE(dos::IsValid83(name)) << name;
      if (k > 0) {
        ASSERT_LT(names[order[k - 1]].View(), name);
      }
      if (last.contains(host)) {
        ASSERT_EQ(name, last[host]) << host << " round " << round;
      }
      const std::string& owner = ownerOf.try_emplace(name, host).first->second;
      if (name.find('~') != std::string::npos) {
        ASSERT_EQ(owner, host) << name;
      }
      now[host] = name;
    }
    last = std::move(now);
  }
}

// A directory removed and made again at the same path is another directory,
// even where the host hands it the inode number of the old one.
TEST_F(StableNames, ADirectoryMadeAgainIsReadAfresh) {
  Make("householdB");
  EXPECT_EQ(Listing(), std::vector<std::string>{"HOUSEH~1"});
  Remove("householdB");
  ASSERT_EQ(rmdir(w.c_str()), 0);
  ASSERT_EQ(mkdir(w.c_str(), 0755), 0);
  Make("householdA");
  Make("HOUSEHOLD0");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"HOUSEH~1", "HOUSEH~2"}));
  EXPECT_EQ(HostOf("HOUSEH~1"), "HOUSEHOLD0");
}

}  // namespace

// Sources that are not plain files, loaded by the built program against the test server:
// standard input, a named pipe, and files compressed with gzip, zstd, bzip2 and xz.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "CliDbFixture.h"

namespace corvina {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

enum class TWay { Stdin, Fifo, File };

// The row of OrdersFile that the server rejects, as the bad-record file writes it.
constexpr const char* kRejectedRow = "\"3\",\"29/02/2026\",\"Zeta\"";

// The program runs in the folder: a bad-record file of standard input goes to the current folder.
class TCurrentFolder {
 public:
  explicit TCurrentFolder(const std::string& folder) : FBefore(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~TCurrentFolder() { std::filesystem::current_path(FBefore); }
  TCurrentFolder(const TCurrentFolder&) = delete;
  TCurrentFolder& operator=(const TCurrentFolder&) = delete;

 private:
  std::filesystem::path FBefore;
};

struct TSourceCase {
  const char* Name;
  TWay Way;
  const char* Compress;  // the command that writes the file compressed to standard output
  const char* Source;    // the name of the source in the test's folder
  const char* BadFile;   // where the rejected row goes, in the test's folder
};

const TSourceCase kSourceCases[] = {
    {"Stdin", TWay::Stdin, "", "-", "stdin_bad.txt"},
    {"NamedPipe", TWay::Fifo, "", "orders_fifo.csv", "orders_fifo_bad.txt"},
    {"Gzip", TWay::File, "gzip -n -c", "orders_gz.csv.gz", "orders_gz_bad.txt"},
    {"Zstd", TWay::File, "zstd -q -c", "orders_zst.csv.zst", "orders_zst_bad.txt"},
    {"Bzip2", TWay::File, "bzip2 -c", "orders_bz2.csv.bz2", "orders_bz2_bad.txt"},
    {"Xz", TWay::File, "xz -c", "orders_xz.csv.xz", "orders_xz_bad.txt"},
};

class CliStreamSourceTest : public test::CliDbFixture {
 protected:
  void SetUp() override {
    test::CliDbFixture::SetUp();
    std::signal(SIGPIPE, SIG_IGN);  // a program that ends early must not end the test with it
  }
  void TearDown() override {
    if (!FNewTable.empty()) Connection.ExecSQL("drop table if exists `" + FNewTable + "`");
  }

  // Runs the program with text as its standard input, written through a pipe.
  test::TCliRun RunWithInput(const std::vector<std::string>& args, const std::string& text) {
    const TCurrentFolder here(Dir.Path());
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    const test::TCliChild child = test::StartCli(args, Dir.Path(), PasswordEnv(), -1, fds[0]);
    ::close(fds[0]);
    WriteAll(fds[1], text);
    return test::WaitCli(child);
  }

  // Runs the program and writes text into the named pipe once the program opens it.
  test::TCliRun RunWithPipe(const std::vector<std::string>& args, const std::string& fifo, const std::string& text) {
    const test::TCliChild child = test::StartCli(args, Dir.Path(), PasswordEnv());
    for (;;) {
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        ::fcntl(fd, F_SETFL, 0);
        WriteAll(fd, text);
        break;
      }
      siginfo_t info{};
      // No reader yet: wait for one unless the program has ended (left for WaitCli to collect).
      if (errno != ENXIO || ::waitid(P_PID, static_cast<id_t>(child.Pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
          info.si_pid != 0)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return test::WaitCli(child);
  }

  std::string OrderIds(const std::string& table) {
    return test::Scalar(Connection, "select group_concat(order_id order by order_id) from `" + table + "`");
  }

  std::string FNewTable;

 private:
  static void WriteAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
};

// Every way loads the same rows and writes the rejected one to its bad-record file.
TEST_F(CliStreamSourceTest, ImportsFromEveryKindOfSource) {
  const std::string orders = test::TempDir::Read(OrdersFile());
  for (const TSourceCase& c : kSourceCases) {
    SCOPED_TRACE(c.Name);
    Connection.ExecSQL("truncate table `" + Table->Name() + "`");
    const std::string source = c.Way == TWay::Stdin ? std::string("-") : Dir.File(c.Source);
    const std::vector<std::string> args = WithLogon({"import=" + source, "table=" + Table->Name()});
    test::TCliRun run;
    if (c.Way == TWay::Stdin) {
      run = RunWithInput(args, orders);
    } else if (c.Way == TWay::Fifo) {
      ASSERT_EQ(::mkfifo(source.c_str(), 0600), 0);
      run = RunWithPipe(args, source, orders);
    } else {
      const std::string command = std::string(c.Compress) + " '" + Dir.File("orders.csv") + "' > '" + source + "'";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      run = test::RunCli(args, Dir.Path(), PasswordEnv());
    }
    EXPECT_EQ(run.Status, 2) << run.Stderr;  // the row with 29/02/2026 is rejected
    EXPECT_EQ(OrderIds(Table->Name()), "1,2,4");
    EXPECT_THAT(test::TempDir::Read(Dir.File(c.BadFile)), HasSubstr(kRejectedRow));
  }
}

// The table is named after the file without its compressor's suffix; standard input has no name
// to give, so it needs table=.
TEST_F(CliStreamSourceTest, TableNameOfACompressedFileAndOfStandardInput) {
  const std::string stem = test::UniqueName("named_gz");
  const std::string plain = Dir.Write(stem + ".csv", "id,name\n1,a\n2,b\n");
  const std::string command = "gzip -n '" + plain + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  FNewTable = stem;
  const test::TCliRun named = test::RunCli(WithLogon({"import=" + plain + ".gz"}), Dir.Path(), PasswordEnv());
  EXPECT_EQ(named.Status, 0) << named.Stderr;
  EXPECT_EQ(test::Scalar(Connection, "select group_concat(name order by id) from `" + stem + "`"), "a,b");

  const test::TCliRun unnamed = RunWithInput(WithLogon({"import=-"}), "id,name\n1,a\n");
  EXPECT_EQ(unnamed.Status, 1);
  EXPECT_THAT(unnamed.Stderr, HasSubstr("give table=NAME"));
}

// A file cut short in the middle of the load fails the item, naming the file, the decompressor's
// reason and the rows committed, and the table holds exactly those rows.
TEST_F(CliStreamSourceTest, CutShortCompressedFileFailsWithTheRowsCommitted) {
  std::string text = "id,note\n";
  for (int i = 1; i <= 60000; ++i) text += std::to_string(i) + ",note " + std::string(150, 'a' + i % 26) + "\n";
  const std::string plain = Dir.Write("long.csv", text);
  const std::string whole = Dir.File("whole.csv.gz");
  const std::string command = "gzip -n -c '" + plain + "' > '" + whole + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string bytes = test::TempDir::Read(whole);
  const std::string cut = Dir.Write("long.csv.gz", bytes.substr(0, bytes.size() * 9 / 10));
  FNewTable = test::UniqueName("cut_gz");

  const test::TCliRun run = test::RunCli(WithLogon({"import=" + cut, "table=" + FNewTable}), Dir.Path(), PasswordEnv());
  EXPECT_EQ(run.Status, 1) << run.Stderr;
  EXPECT_THAT(run.Stderr, HasSubstr("Cannot read \"" + cut + "\": gzip: the compressed data ends early"));
  std::smatch committed;
  ASSERT_TRUE(std::regex_search(run.Stderr, committed, std::regex("Rows committed: ([0-9]+);"))) << run.Stderr;
  EXPECT_EQ(test::Scalar(Connection, "select count(*) from `" + FNewTable + "`"), committed[1].str());
  EXPECT_NE(committed[1].str(), "0");
}

// A session whose source file is "-" reads standard input; it cannot resume, since standard
// input cannot be read again.
TEST_F(CliStreamSourceTest, SessionReadsStandardInputAndRefusesToResume) {
  const std::string session = Dir.Write("stdin.ldr", FileSessionLoad("-", Table->Name()) + TargetDBSection());
  const std::string orders = test::TempDir::Read(OrdersFile());

  const test::TCliRun run = RunWithInput({"session=" + session}, orders);
  EXPECT_EQ(run.Status, 2) << run.Stderr;
  EXPECT_EQ(OrderIds(Table->Name()), "1,2,4");
  EXPECT_THAT(test::TempDir::Read(Dir.File("stdin_bad.txt")), HasSubstr(kRejectedRow));

  const test::TCliRun resumed = RunWithInput({"session=" + session, "resume=1"}, orders);
  EXPECT_EQ(resumed.Status, 1);
  EXPECT_THAT(resumed.Stderr, AllOf(HasSubstr("Cannot resume " + session), HasSubstr("standard input")));
  EXPECT_EQ(OrderIds(Table->Name()), "1,2,4");
}

}  // namespace
}  // namespace corvina

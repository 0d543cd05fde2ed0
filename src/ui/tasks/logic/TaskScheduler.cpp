/*
 * Runs external commands through temporary files and holds the scheduler parts common to all back
 * ends, plus an in-memory scheduler for tests and the choice between systemd and crontab. Run
 * writes the input to a file, spawns the program by name through PATH with its three standard
 * streams bound to files, waits, then reads and deletes the output files.
 */
#include "ui/tasks/logic/TaskScheduler.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/Errors.h"
#include "ui/tasks/logic/CrontabTaskScheduler.h"
#include "ui/tasks/logic/SystemdTaskScheduler.h"

extern char** environ;

namespace corvina {

namespace {

// A missing or unreadable file gives an empty string; the path is unlinked either way.
std::string ReadAndRemove(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  in.close();
  ::unlink(path.c_str());
  return text.str();
}

// A private file in the temporary folder, for a child's input or output.
std::string TempFile(const std::string& content) {
  const char* folder = std::getenv("TMPDIR");
  std::string path = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/corvina-cmd-XXXXXX";
  // mkstemp fills in the XXXXXX and creates the file for the owner only; empty content writes
  // nothing.
  const int fd = mkstemp(path.data());
  if (fd < 0) throw Error("Cannot create a temporary file for a command.");
  const bool ok = content.empty() || write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  close(fd);
  if (!ok) throw Error("Cannot write a temporary file for a command.");
  return path;
}

}  // namespace

TCommandResult TProcessCommandRunner::Run(const std::vector<std::string>& args, const std::string& input) {
  TCommandResult result;
  if (args.empty()) return result;
  const std::string in = TempFile(input);
  const std::string out = TempFile({});
  const std::string err = TempFile({});
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_TRUNC, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0) {
    int status = 0;
    // Waits until waitpid reports the child; Status is set only on a normal exit, so a signal
    // leaves -1.
    while (waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status)) result.Status = WEXITSTATUS(status);
  }
  ::unlink(in.c_str());
  result.Output = ReadAndRemove(out);
  result.Error = ReadAndRemove(err);
  // A failed spawn leaves Status at -1 and replaces any captured error text with this message.
  if (spawned != 0) result.Error = "cannot start " + args[0];
  return result;
}

std::string TTaskScheduler::TargetComputerName() const {
  char name[256] = {};
  // The zeroed buffer and the byte held back keep a cut-off name NUL-terminated.
  return gethostname(name, sizeof name - 1) == 0 ? std::string(name) : std::string("localhost");
}

bool TTaskScheduler::Exists(const std::string& name) {
  // Lists every task again on each call.
  const std::vector<TTaskItem> tasks = Tasks();
  return std::any_of(tasks.begin(), tasks.end(), [&](const TTaskItem& t) { return t.Name == name; });
}

std::vector<TTaskItem> TMemoryTaskScheduler::Tasks() {
  std::vector<TTaskItem> tasks;
  for (const auto& [name, task] : Items) tasks.push_back(task);
  return tasks;
}

void TMemoryTaskScheduler::SaveTask(const TTaskItem& task) {
  // Validation comes before FailOn, so an invalid task raises its problem text even when named in
  // FailOn; an existing name is overwritten because Items is keyed by name.
  const std::string problem = TaskProblem(task);
  if (!problem.empty()) throw Error(problem);
  if (std::find(FailOn.begin(), FailOn.end(), task.Name) != FailOn.end()) throw Error("Cannot save " + task.Name);
  Items[task.Name] = task;
}

void TMemoryTaskScheduler::DeleteTask(const std::string& name) {
  if (std::find(FailOn.begin(), FailOn.end(), name) != FailOn.end()) throw Error("Cannot delete " + name);
  Items.erase(name);
}

void TMemoryTaskScheduler::RunTask(const std::string& name) { Runs.push_back(name); }

std::unique_ptr<TTaskScheduler> MakeTaskScheduler(TCommandRunner& runner) {
  // A user systemd counts as present only when this query exits with 0; any other status, a failed
  // start included, picks crontab.
  if (runner.Run({"systemctl", "--user", "show-environment"}).Status == 0) {
    return std::make_unique<TSystemdTaskScheduler>(runner, TSystemdTaskScheduler::DefaultUnitFolder());
  }
  return std::make_unique<TCrontabTaskScheduler>(runner);
}

}  // namespace corvina

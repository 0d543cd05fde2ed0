#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace corvina::test {

// One run of the built program as a separate process.
struct TCliRun {
  int Status = -1;  // the exit status; -1 when the process did not exit normally
  std::string Stdout;
  std::string Stderr;
};

using TEnvironment = std::vector<std::pair<std::string, std::string>>;

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A run of the program that has been started and not yet waited for.
struct TCliChild {
  pid_t Pid = -1;
  std::string Folder;
  std::string Error;  // why it could not start
};

// Starts the program with the arguments (each one argument, as a shell passes a quoted word) and
// the test's environment, without MYSQL_PWD unless extra names it. Output is collected through
// files in folder, so a pipe never fills up. With fileSizeLimit (bytes) every file the program
// writes stops growing there, as on a full disk (the write fails with EFBIG: SIGXFSZ is ignored).
// Standard input is /dev/null, or the descriptor input when one is given (the read end of a pipe).
inline TCliChild StartProgram(const std::string& program, const std::vector<std::string>& args,
                              const std::string& folder, const TEnvironment& extra = {}, long long fileSizeLimit = -1,
                              int input = -1) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "MYSQL_PWD=", 10) != 0) env.emplace_back(*e);
  }
  for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argvText{program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = folder + "/.cli-stdout";
  const std::string err = folder + "/.cli-stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input >= 0) {
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  TCliChild child;
  child.Folder = folder;
  // The child inherits the limit and the ignored signal; the limit is lifted again at once.
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  if (fileSizeLimit >= 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = static_cast<rlim_t>(fileSizeLimit);
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  const int spawned = posix_spawn(&child.Pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  if (fileSizeLimit >= 0) setrlimit(RLIMIT_FSIZE, &before);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    child.Pid = -1;
    child.Error = "cannot start " + program + ": " + std::strerror(spawned);
  }
  return child;
}

inline TCliChild StartCli(const std::vector<std::string>& args, const std::string& folder,
                          const TEnvironment& extra = {}, long long fileSizeLimit = -1, int input = -1) {
  return StartProgram(CORVINA_CLI, args, folder, extra, fileSizeLimit, input);
}

// Waits for a started program and collects its status and output.
inline TCliRun WaitCli(const TCliChild& child) {
  TCliRun run;
  if (child.Pid < 0) {
    run.Stderr = child.Error;
    return run;
  }
  int status = 0;
  while (waitpid(child.Pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) run.Status = WEXITSTATUS(status);
  const std::string out = child.Folder + "/.cli-stdout";
  const std::string err = child.Folder + "/.cli-stderr";
  run.Stdout = ReadWhole(out);
  run.Stderr = ReadWhole(err);
  ::unlink(out.c_str());
  ::unlink(err.c_str());
  return run;
}

inline TCliRun RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                          const TEnvironment& extra = {}) {
  return WaitCli(StartProgram(program, args, folder, extra));
}

inline TCliRun RunCli(const std::vector<std::string>& args, const std::string& folder, const TEnvironment& extra = {},
                      long long fileSizeLimit = -1) {
  return WaitCli(StartCli(args, folder, extra, fileSizeLimit));
}

}  // namespace corvina::test

/*
 * Runs a program, found through PATH, with a fixed argument list inside a working directory, and
 * merges stdout and stderr into one pipe. It collects the output and the exit status, and copies
 * the environment with XDG_CACHE_HOME pointed at the working directory.
 */
#pragma once
// Running Debian lirc's simulation tools from tests.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Declared for the environment copy handed to posix_spawnp.
extern char** environ;

namespace irt::test {

namespace fs = std::filesystem;

struct RunResult {
    bool Started = false;
    std::string StartError;
    int ExitCode = -1;
    std::string Output;
};

// Runs a lirc tool with a fixed argument list (no shell) inside WorkDir, where it
// leaves its log and the output file of its simulated driver.
inline RunResult RunLircTool(const std::string& Program, std::vector<std::string> Args, const fs::path& WorkDir) {
    RunResult r;
    int fds[2];
    // A pipe failure returns with Started false and the errno text.
    if (pipe(fds) != 0) {
        r.StartError = std::strerror(errno);
        return r;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    // The directory change happens only in the child; this is a non-portable extension of
    // posix_spawn.
    posix_spawn_file_actions_addchdir_np(&actions, WorkDir.c_str());

    std::vector<std::string> env;
    // Any inherited XDG_CACHE_HOME is dropped and replaced with the working directory.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "XDG_CACHE_HOME=", 15) != 0) env.emplace_back(*e);
    env.push_back("XDG_CACHE_HOME=" + WorkDir.string());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string prog = Program;
    std::vector<char*> argv{prog.data()};
    for (auto& a : Args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid;
    int rc = posix_spawnp(&pid, Program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that read sees end of file once the child exits.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        r.StartError = std::strerror(rc);
        return r;
    }
    r.Started = true;
    char buf[4096];
    ssize_t n;
    // Reads until end of file and retries when a signal interrupts; any other read error ends
    // reading early.
    while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) r.Output.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that did not exit normally, such as one killed by a signal, reports -1.
    r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace irt::test

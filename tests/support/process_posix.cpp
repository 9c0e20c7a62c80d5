/*
 * Starts a program through posix_spawn with standard input from /dev/null, and standard output and
 * error written to files in a temporary folder. It then waits for the child and reads both files
 * back once the child has ended. The folder lives for the whole call, so the files go when it
 * returns. this_program reads the /proc/self/exe link, and under_wine always returns false here.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <stdexcept>

#include "conversion/temp_folder.hpp"
#include "support/process.hpp"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX leaves it to the program

namespace test_support {

ProcessResult run_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::function<void(long)>& while_running) {
    const TempFolder capture;
    const std::string out_path = (capture.path() / "out").string();
    const std::string err_path = (capture.path() / "err").string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    const std::string program_text = program.string();
    std::vector<std::string> owned{program_text};
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(owned.size() + 1);
    // argv points into owned, so owned must stay alive and unchanged until the spawn call.
    for (auto& argument : owned) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawn does no PATH search, so program must be a path; the child gets this process's
    // environment.
    const int spawned = posix_spawn(&pid, program_text.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error("posix_spawn failed for " + program_text);
    }

    // Called before the wait, so it can signal a child that is still running.
    if (while_running) {
        while_running(pid);
    }
    int status = 0;
    // Retries when a signal interrupts the wait; status is read only after waitpid succeeds.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error("waitpid failed");
        }
    }
    ProcessResult result;
    // A child ended by a signal keeps exit_code at -1 and records the signal number instead.
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    result.out = read_bytes(out_path);
    result.err = read_bytes(err_path);
    return result;
}

std::filesystem::path this_program() {
    return std::filesystem::read_symlink("/proc/self/exe");
}

bool under_wine() {
    return false;
}

}  // namespace test_support

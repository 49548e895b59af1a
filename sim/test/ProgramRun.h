// A program binary run to its end as a user runs it, for the tests that read what it prints: its
// standard output and error in new files of the test's folder, its temporary folders in that
// folder's "tmp".
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChildEnvironment.h"
#include "ChildSignals.h"
#include "TestFolder.h"

// What a finished run printed, and how it ended.
struct ProgramRun {
    int status = -1;  // the exit status; -1 when the program did not run or did not exit
    std::string out;
    std::string errors;
};

// Runs `program` with `arguments` to its end; `name` names its output files in `folder` (new
// files: a name once a folder).
inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                             const TestFolder& folder, const std::string& name) {
    const std::string outFile = folder.pathOf(name + ".out");
    const std::string errorFile = folder.pathOf(name + ".err");
    const int exclusive = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), exclusive, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), exclusive, 0600);
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const ChildEnvironment environment(folder.temporaries());
    const ChildSignals signals;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, signals.attributes(),
                                    argv.data(), environment.envp());
    posix_spawn_file_actions_destroy(&actions);
    ProgramRun run;
    int status = 0;
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    const auto text = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream content;
        content << file.rdbuf();
        return content.str();
    };
    run.out = text(outFile);
    run.errors = text(errorFile);
    return run;
}

// Expects `run` refused as bad input before anything ran: exit status 3, `line` alone on stderr,
// nothing on stdout.
inline void expectRefused(const ProgramRun& run, const std::string& line) {
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.errors, line);
    EXPECT_EQ(run.out, "") << "nothing ran";
}

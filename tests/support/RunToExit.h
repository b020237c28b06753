// Runs a statement that is expected to end the process in a child process and
// hands back what it printed, to compare exactly: standard output (where the
// design's messages go) and standard error (our own diagnostics) apart.
#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

struct ExitRecord {
    int status = -1;  // exit status, -1 when killed by a signal (an abort)
    std::string out;  // standard output
    std::string err;  // standard error
};

inline std::string ReadBack(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);
    return text;
}

// The statement runs in a forked child; returning from it counts as status 0.
template <typename Statement>
ExitRecord RunToExit(Statement statement)
{
    ExitRecord record;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (out == nullptr || err == nullptr) return record;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(fileno(out), STDOUT_FILENO);
        dup2(fileno(err), STDERR_FILENO);
        statement();
        std::fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    record.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    record.out = ReadBack(out);
    record.err = ReadBack(err);
    return record;
}

// Death-test assertions for the program's fatal paths. gtest's death tests match
// standard error only, so the statement runs with its standard output sent there.
//
// EXPECT_FATAL matches standard output alone (the "Error:<message>" line and any
// other message the program prints there, exactly): standard error, where our
// own diagnostics go, is dropped. EXPECT_FATAL_DIAGNOSED matches both streams as
// they interleave, for the diagnostic lines themselves.
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#define ZEB_EXPECT_EXIT_SHOWING_STDOUT(statement, status, pattern, keepStderr)                                 \
    EXPECT_EXIT(                                                                                               \
        {                                                                                                      \
            std::fflush(stdout);                                                                               \
            std::fflush(stderr);                                                                               \
            const int captured = dup(2);                                                                       \
            if (!(keepStderr)) dup2(open("/dev/null", O_WRONLY), 2);                                           \
            dup2(captured, 1);                                                                                 \
            statement;                                                                                         \
        },                                                                                                     \
        testing::ExitedWithCode(status), pattern)

#define EXPECT_FATAL(statement, pattern) ZEB_EXPECT_EXIT_SHOWING_STDOUT(statement, 1, pattern, false)
#define EXPECT_FATAL_DIAGNOSED(statement, pattern) ZEB_EXPECT_EXIT_SHOWING_STDOUT(statement, 1, pattern, true)
// Any exit status, both streams: the loaders that end the process with their own status.
#define EXPECT_EXIT_DIAGNOSED(statement, status, pattern) ZEB_EXPECT_EXIT_SHOWING_STDOUT(statement, status, pattern, true)

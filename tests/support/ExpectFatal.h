// Death-test assertion for the program's fatal paths. gtest's death tests match
// standard error only, so the statement runs with standard output sent there and
// the "Error:<message>" line (or any other stdout message) can be matched.
#pragma once

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

#define EXPECT_FATAL(statement, pattern)                                                                      \
    EXPECT_EXIT(                                                                                               \
        {                                                                                                      \
            std::fflush(stdout);                                                                               \
            dup2(2, 1);                                                                                        \
            statement;                                                                                         \
        },                                                                                                     \
        testing::ExitedWithCode(1), pattern)

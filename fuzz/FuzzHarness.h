// What every fuzz target shares: a working folder holding small media that fuzzed
// scripts can name, and the program's fatal exits turned into an unwinding back to
// the target, so that one input's "Error:" ends that input, not the fuzzer.
#pragma once


// Thrown by the end hook in place of the process exit.
struct ZEB_ProgramEnded {
    int status;
};

// Once per process: installs the end hook and the virtual clock, makes the working
// folder (with the seed media in it, removed at exit) and moves into it; corpus
// folders must therefore be given by absolute paths. Standard output is left
// alone; run with -close_fd_mask=1 to silence the program's messages.
void FuzzSetUp();

// Runs body; a fatal exit inside it (FatalError, a refused file) comes back as a
// normal return.
template <typename Body>
void FuzzRun(Body body)
{
    try {
        body();
    } catch (const ZEB_ProgramEnded&) {
    }
}

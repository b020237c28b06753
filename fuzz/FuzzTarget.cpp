// A libFuzzer target over one of the inputs of fuzz/FuzzInputs.h, chosen when it
// is built (ZEB_FUZZ_INPUT, the name of the Run...Input function).
#include "fuzz/FuzzHarness.h"
#include "fuzz/FuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    FuzzRun([&] { ZEB_FUZZ_INPUT(data, size); });
    return 0;
}

// RenderFrame must allocate nothing: this file replaces the global allocator with
// one that counts calls while CountingAllocations is set (the replacement is
// program-wide, but it only counts inside the window this test opens).
#include "EngineFixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> CountingAllocations{false};
std::atomic<int> AllocationCount{0};

void* CountedAllocate(std::size_t size)
{
    if (CountingAllocations.load(std::memory_order_relaxed)) AllocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size)
{
    return CountedAllocate(size);
}
void* operator new[](std::size_t size)
{
    return CountedAllocate(size);
}
// The non-throwing forms too (the script loader uses them), so that every block
// the deletes below free came from malloc.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (CountingAllocations.load(std::memory_order_relaxed)) AllocationCount.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

TEST_F(EngineTest, RenderFrameAllocatesNothing)
{
    // A keys file, read from the current folder as from a demo folder.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(testing::TempDir().c_str()), 0);
    const std::string keysName = "zeb-allocation-" + std::to_string(getpid()) + ".keys";
    std::ofstream(keysName) << "0:0 0 linear\n0:4 1 smooth\n0:8 0 ramp\n0:12 2\n";
    files.push_back(testing::TempDir() + keysName);
    const std::string functions = std::string(CommonFunctions) +
                                  "\nZEB_FnctTime t 1 0 0\nZEB_FnctTime2 p 1 0 0\nZEB_FnctStrobo s 8 2 4\n"
                                  "ZEB_FnctIntervale i 0 9\nZEB_FnctTracker k 1 1 0 0123456789ABCDEF0123456789ABCDEF"
                                  "0123456789ABCDEF0123456789ABCDEF\nZEB_FnctKeys keys \"" +
                                  keysName + "\"";
    std::string wiring = "; every kind of line\nclear a on on\ncopy a OUT b c on on\ndim a t on on\ndim b keys on on\n"
                         "copy OUT a on on s i ; rest\ncopy b a";
    for (int i = 0; i < 12; ++i) wiring += " a"; // more inputs than a line keeps
    wiring += " on on on on on on on on on on on on\n";
    ASSERT_EQ(Load(ScriptOf(CommonBoxes, functions, "ZEB_Surface a 512 256\nZEB_Surface b 512 256\nZEB_Surface c 4 4",
                            wiring)),
              0);
    ASSERT_EQ(chdir(here), 0);
    ZEB_Surface screen(512, 256);
    screen.Clear();
    engine->Start();
    engine->RenderFrame(&screen);

    AllocationCount = 0;
    CountingAllocations = true;
    for (int frame = 0; frame < 5; ++frame) {
        clock.Advance(7);
        engine->RenderFrame(&screen);
    }
    CountingAllocations = false;
    EXPECT_EQ(AllocationCount.load(), 0);

    // The counter itself works (a call, not a new-expression, which the compiler may
    // leave out).
    CountingAllocations = true;
    void* volatile probe = ::operator new(sizeof(int));
    ::operator delete(probe);
    CountingAllocations = false;
    EXPECT_EQ(AllocationCount.load(), 1);
}

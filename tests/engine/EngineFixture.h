// Shared set-up of the script engine tests: a virtual clock installed before the
// engine exists, scripts written as small text files, and a way to match the
// stdout message of a fatal error inside a death test.
#pragma once

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_Services.h"
#include "engine/ZEB_DemoEngine.h"
#include "support/ExpectFatal.h"
#include "support/SurfacePixels.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>


// The four sections in their usual order, each holding the given text.
inline std::string ScriptOf(const std::string& boxes, const std::string& functions, const std::string& surfaces,
                            const std::string& wiring)
{
    return "[ZEB_FX_Generator]\n" + boxes + "\n[/ZEB_FX_Generator]\n\n[ZEB_Fonction]\n" + functions +
           "\n[/ZEB_Fonction]\n\n[ZEB_Surface]\n" + surfaces + "\n[/ZEB_Surface]\n\n[CABLAGE]\n" + wiring +
           "\n[/CABLAGE]\n";
}

// Declarations most wiring tests share: on = 1, half = 0.5, zero = 0 at every frame.
// (zero gets a dummy text: a name ending its line would take the closing word.)
inline const char* const CommonBoxes = "ZEB_BoxCopier copy\nZEB_BoxClearSurface clear\nZEB_BoxFader dim mul";
inline const char* const CommonFunctions = "ZEB_FnctSin on 0 0 0 1\nZEB_FnctSin half 0 0 0 0.5\nZEB_FnctConstante zero -";

class EngineTest : public testing::Test {
protected:
    void SetUp() override
    {
        InstallServices({.clock = &clock});
        MusicTempo = 140.0;
        MusicStartTick = 0;
    }

    void TearDown() override
    {
        engine.reset();
        InstallServices({});
        for (const std::string& file : files) std::remove(file.c_str());
    }

    std::string WriteScript(const std::string& text)
    {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        const std::string path = testing::TempDir() + "zeb-" + test->test_suite_name() + "-" + test->name() + "-" +
                                 std::to_string(getpid()) + "-" + std::to_string(files.size()) + ".txt";
        std::ofstream(path, std::ios::binary) << text;
        files.push_back(path);
        return path;
    }

    // A fresh engine loading text; returns LoadScript's result.
    int Load(const std::string& text)
    {
        engine = std::make_unique<ZEB_DemoEngine>();
        return engine->LoadScript(WriteScript(text).c_str());
    }

    ZEB_Surface& Named(const char* name) { return *engine->Surface(engine->FindSurface(name)); }

    ZEB_VirtualClock clock;
    std::unique_ptr<ZEB_DemoEngine> engine;
    std::vector<std::string> files;
};

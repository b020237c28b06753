// Base of every effect box. The engine calls ReadParameters once with the
// declaration's parameter text, then Trace once per wiring line naming the box.
//
// functions and inputs hold what the wiring line gave, in order, followed by null
// entries (never more than MaxWired of each). Boxes read them only through the
// helpers below, so a line that gives too few functions or inputs, or surfaces too
// small for the box, can never make a box read or write outside a surface.
// Input and output may be the same surface. Boxes borrow the surfaces and functions
// they are handed and never release them.
#pragma once

#include "base/ZEB_FatalError.h"
#include "base/ZEB_Numbers.h"
#include "base/ZEB_Screen.h"
#include "boxes/ZEB_BoxNeeds.h"
#include "boxes/ZEB_SharedBoxState.h"
#include "functions/ZEB_Fonction.h"
#include "surface/ZEB_Surface.h"

class ZEB_FX_Generator {
public:
    static constexpr int MaxWired = 10;

    virtual ~ZEB_FX_Generator() = default;
    virtual void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) = 0;
    virtual int ReadParameters(const char* text) { (void)text; return 0; }

    // The state this box shares with the other boxes of its engine, given before
    // ReadParameters; the caller keeps it alive as long as the box.
    void ShareState(ZEB_SharedBoxState* state) { shared = state; }

    // True when the gated parameters are all above 0: a gate is closed at 0, below
    // it, at NaN and without a function. Read in the order given, each only when the
    // gates before it are open. Each box tests its own declared Gates with it.
    static bool GatesOpen(ZEB_Fonction** functions, const ZEB_BoxGates& gates)
    {
        for (int i = 0; i < gates.count; ++i)
            if (!(Param(functions, gates.parameter[i]) > 0.0f)) return false;
        return true;
    }

protected:
    // Parameter k: the value of functions[k], or 0.0 when the line gave none (so a
    // gate reading it is closed).
    static float Param(ZEB_Fonction** functions, int k)
    {
        if (functions == nullptr || k < 0 || k >= MaxWired || functions[k] == nullptr) return 0.0f;
        return functions[k]->GetValue();
    }

    // Input k, or null when the line gave none.
    static ZEB_Surface* Input(ZEB_Surface** inputs, int k)
    {
        if (inputs == nullptr || k < 0 || k >= MaxWired) return nullptr;
        return inputs[k];
    }

    // The count that starts a parameter text, read without wrapping: none or a
    // negative one gives 0, one above limit is a loading error naming the box and the
    // limit (and gives 0). rest, when given, gets the text after the number (null for none).
    static int ReadCount(const char* text, int limit, const char* box, const char* things,
                         const char** rest = nullptr)
    {
        long long value = 0;
        const char* after = ScanWholeNumber(text, &value);
        if (rest != nullptr) *rest = after;
        if (after == nullptr || value < 0) return 0;
        if (value > limit) {
            LoadError("%s: %lld %s, over the limit of %d", box, value, things, limit);
            return 0;
        }
        return static_cast<int>(value);
    }

    // True when the surface exists, has pixels and is at least width x height.
    // Boxes that assume a size check it once per Trace and draw nothing otherwise.
    static bool HasSize(const ZEB_Surface* surface, int width, int height)
    {
        return surface != nullptr && surface->pixels != nullptr && surface->width >= width &&
               surface->height >= height;
    }

    // True when the surface holds at least the screen's ScreenWidth x ScreenHeight
    // pixels, the size the full-screen boxes draw into and read from.
    static bool HasScreenSize(const ZEB_Surface* surface) { return HasSize(surface, ScreenWidth, ScreenHeight); }

    // True when source has target's width and at least its rows: the condition for
    // a box that walks target's pixels reading source at the same index.
    static bool Covers(const ZEB_Surface* source, const ZEB_Surface* target)
    {
        return HasSize(source, 1, 1) && HasSize(target, 1, 1) && source->width == target->width &&
               source->height >= target->height;
    }

    ZEB_SharedBoxState& Shared() const { return *shared; }
    int RandomDraw() const { return shared->random.Draw(); }

private:
    ZEB_SharedBoxState* shared = &LooseBoxState();
};

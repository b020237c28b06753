// The script keywords of the effect boxes, how each creates its box, what the box
// needs to draw and the parameters that gate its drawing. A keyword names the class it creates; a box type not in the
// table cannot be declared.
#pragma once

#include "boxes/ZEB_BoxNeeds.h"
#include "boxes/ZEB_FX_Generator.h"

using ZEB_BoxCreator = ZEB_FX_Generator* (*)();
// The needs of a box declared with a parameter text.
using ZEB_BoxNeedsReader = const ZEB_BoxNeeds& (*)(const char* parameterText);

struct ZEB_BoxType {
    const char* keyword;
    ZEB_BoxCreator create;
    ZEB_BoxNeedsReader needs;
    ZEB_BoxGates gates;
};

// Creates a box of class T with its default constructor; the caller owns it.
template <class T>
ZEB_FX_Generator* Create()
{
    return new T();
}

// T's declared needs: T::NeedsFor(text) where they follow the text's mode, else T::Needs.
template <class T>
const ZEB_BoxNeeds& NeedsOf(const char* parameterText)
{
    if constexpr (requires { T::NeedsFor(parameterText); })
        return T::NeedsFor(parameterText);
    else
        return T::Needs;
}

// Every box type, in the order keywords are compared.
const ZEB_BoxType* BoxTypeTable(int* count);

// The creation function of the box type whose keyword equals keyword exactly
// (case-sensitive), or null when no type has it. Compares in table order.
ZEB_BoxCreator FindBoxType(const char* keyword);

// The needs of a box declared with keyword and parameter text (null: empty), or
// null for a keyword that is no box type.
const ZEB_BoxNeeds* FindBoxNeeds(const char* keyword, const char* parameterText);

// The gates of the box type keyword names, or null for a keyword that is no box type.
const ZEB_BoxGates* FindBoxGates(const char* keyword);

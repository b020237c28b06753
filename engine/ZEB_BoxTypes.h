// The script keywords of the effect boxes and how each creates its box. A keyword
// names the class it creates; a box type not in the table cannot be declared.
#pragma once

#include "boxes/ZEB_FX_Generator.h"

using ZEB_BoxCreator = ZEB_FX_Generator* (*)();

struct ZEB_BoxType {
    const char* keyword;
    ZEB_BoxCreator create;
};

// Creates a box of class T with its default constructor; the caller owns it.
template <class T>
ZEB_FX_Generator* Create()
{
    return new T();
}

// The creation function of the box type whose keyword equals keyword exactly
// (case-sensitive), or null when no type has it. Compares in table order.
ZEB_BoxCreator FindBoxType(const char* keyword);

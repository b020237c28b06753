// The script keywords of the animation functions and how each creates its function.
#pragma once

#include "functions/ZEB_Fonction.h"

using ZEB_FunctionCreator = ZEB_Fonction* (*)();

struct ZEB_FunctionType {
    const char* keyword;
    ZEB_FunctionCreator create;
};

// Creates a function of class T with its default constructor; the caller owns it.
template <class T>
ZEB_Fonction* CreateFunction()
{
    return new T();
}

// Every function kind, in the order keywords are compared.
const ZEB_FunctionType* FunctionTypeTable(int* count);

// The creation function of the kind whose keyword equals keyword exactly, or null.
ZEB_FunctionCreator FindFunctionType(const char* keyword);

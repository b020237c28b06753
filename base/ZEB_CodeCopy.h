// The hot pixel loops, built once per instruction set. A file of them is compiled
// for the baseline x86-64 and, on x86-64 hosts, again for x86-64-v3 (AVX2) and for
// x86-64-v4 (AVX-512) (CMake's zeb_code_copies); each compilation exports one table
// of its loops under a name of its own, and the callers take the table of the copy
// in use (ZEB_MathVector.h). Every copy is built with -ffp-contract=off and without
// fast-math, so all of them do the same IEEE operations in the same order and give
// the same bits; they differ only in how many lanes do them at once.
//
//   boxes/ZEB_FooLoops.h     struct FooLoops { void (*row)(...); };  ZEB_DECLARE_COPIES(FooLoops)
//   boxes/ZEB_FooLoops.cpp   namespace { ...plain loops... }
//                            const FooLoops ZEB_THIS_COPY(FooLoops) = {Row};
//   a caller                 ZEB_COPY_IN_USE(FooLoops).row(...);
#pragma once

#include "base/ZEB_MathVector.h"

#if defined(__x86_64__)
#define ZEB_HAS_CODE_COPIES 1
#else
#define ZEB_HAS_CODE_COPIES 0
#endif

#if defined(ZEB_CODE_COPY_V4)
#define ZEB_THIS_COPY(table) table##V4
#elif defined(ZEB_CODE_COPY_V3)
#define ZEB_THIS_COPY(table) table##V3
#else
#define ZEB_THIS_COPY(table) table##Baseline
#endif

#if ZEB_HAS_CODE_COPIES
#define ZEB_DECLARE_COPIES(table)                                                                                      \
    extern const table table##Baseline;                                                                                \
    extern const table table##V3;                                                                                      \
    extern const table table##V4;
#define ZEB_COPY_IN_USE(table) CodeCopyOf(table##Baseline, table##V3, table##V4)
#else
#define ZEB_DECLARE_COPIES(table) extern const table table##Baseline;
#define ZEB_COPY_IN_USE(table) (table##Baseline)
#endif

template <class Table>
const Table& CodeCopyOf(const Table& baseline, const Table& v3, const Table& v4)
{
    switch (CodeCopyInUse()) {
    case ZEB_CodeCopy::V4:
        return v4;
    case ZEB_CodeCopy::V3:
        return v3;
    case ZEB_CodeCopy::Baseline:
        break;
    }
    return baseline;
}

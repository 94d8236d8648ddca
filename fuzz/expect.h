#pragma once
// How a fuzz target reports a broken property: the property and the input
// that broke it on stderr, then a trap, so that libFuzzer keeps the input.
#include <QString>

#include <cstdio>

[[noreturn]] inline void broken(const char *property, const QString &detail)
{
    std::fprintf(stderr, "\nbroken property: %s\n  with: %s\n", property, detail.toUtf8().constData());
    __builtin_trap();
}

#define EXPECT(cond, detail)                                                                                      \
    do {                                                                                                          \
        if (!(cond))                                                                                              \
            broken(#cond, detail);                                                                                \
    } while (0)

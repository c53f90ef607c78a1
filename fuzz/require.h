#pragma once

// What a fuzz target does when a property it checks fails: says which (with the text involved,
// when given) and aborts, so that libFuzzer reports the input and keeps it.

#include <QString>

#include <cstdio>
#include <cstdlib>

namespace tarsio::fuzz {

inline void require(bool condition, const char* what, const QString& detail = {}) {
    if (condition) return;
    std::fprintf(stderr, "%s%s%s\n", what, detail.isEmpty() ? "" : ":\n",
                 detail.toUtf8().constData());
    std::abort();
}

}  // namespace tarsio::fuzz

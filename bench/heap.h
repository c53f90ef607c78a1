#pragma once

// The heap in use, for the benchmarks' memory figures: the bytes allocated and not yet freed,
// counting both the blocks glibc carves from its arenas (uordblks) and the large ones it maps on
// their own (hblkhd), which the first leaves out. A figure from uordblks alone moves with where
// glibc happened to put a large block (a list's storage as it grows, an image).

#include <malloc.h>

#include <cstddef>

namespace tarsio::bench {

inline std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

}  // namespace tarsio::bench

#pragma once

#include <QApplication>

#include <cstdio>
#include <cstdlib>

// The one Qt application of the benchmark process is made by main (BenchMain.cpp), drawing
// offscreen unless told otherwise; a benchmark that draws checks that it is there.
inline void EnsureBenchApplication() {
    if (QApplication::instance() == nullptr) {
        std::fputs("gentrans_bench: no Qt application; main makes it\n", stderr);
        std::abort();
    }
}

// The soak: the demo played from power-on for whole loops of its sequence (ten by default,
// about 175 000 frames), headless over the generated data set, with or without the sound card.
// At every entry to state 1 it prints the far heap's free bytes, the process's peak and present
// resident memory and the host time so far, and at the end whether the heap was the same at
// every entry and whether the peak grew after the second loop. One configuration a run, since
// the peak is the process's:
//
//     build/bench/soak [--loops N] [--no-adlib]
//
// Exit status 1 when the heap differs between entries.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/whole_loops.h"

int main(int argc, char** argv) {
    int loops = 10;
    bool adlib = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-adlib") == 0) {
            adlib = false;
        } else if (std::strcmp(argv[i], "--loops") == 0 && i + 1 < argc) {
            loops = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--loops N] [--no-adlib]\n", argv[0]);
            return 2;
        }
    }
    std::printf("%d whole loops, %s\n", loops, adlib ? "with the card (Nuked OPL)" : "without the card");
    std::printf("%6s %8s %16s %14s %10s %9s\n", "entry", "frame", "heap free (B)", "peak RSS (kB)", "RSS (kB)",
                "seconds");
    const auto entries = whole_loops::run(adlib, loops, [](const whole_loops::LoopEntry& e) {
        std::printf("%6d %8llu %16zu %14ld %10ld %9.2f\n", e.loop, static_cast<unsigned long long>(e.frame),
                    e.heap_free, e.peak_rss_kb, e.rss_kb, e.seconds);
        std::fflush(stdout);
    });
    bool same_heap = true;
    for (const auto& e : entries) same_heap = same_heap && e.heap_free == entries.front().heap_free;
    // Entry 3 begins the third loop: the peak it shows is the first two loops'.
    const long peak_after_two = entries.size() > 2 ? entries[2].peak_rss_kb : 0;
    std::printf("heap free the same at every entry: %s\n", same_heap ? "yes" : "no");
    std::printf("peak RSS growth after loop 2: %ld kB\n", entries.back().peak_rss_kb - peak_after_two);
    return same_heap ? 0 : 1;
}

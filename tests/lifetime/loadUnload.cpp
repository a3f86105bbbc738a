// Loads and unloads the library given as argument a few times, for a leak
// checker to watch: whatever attach allocates, detach must free.

#include "DynamicLibrary.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
        return 2;
    }
    try {
        for (int round = 0; round < 3; ++round) {
            valdrin::test::DynamicLibrary library(argv[1]);
            if (!library.symbol("Valdrin_API_closeTramok"))
                return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

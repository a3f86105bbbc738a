// A child for the harness's own tests: "crash" ends it with an access
// violation (Windows) or SIGSEGV, "exit" with status 3.

#include <cstdint>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "crash") == 0) {
        // Address 0, which the compiler cannot know beforehand.
        volatile int* nowhere = reinterpret_cast<volatile int*>(static_cast<std::uintptr_t>(argc - 2));
        *nowhere = 1;
    }
    return argc > 1 && std::strcmp(argv[1], "exit") == 0 ? 3 : 2;
}

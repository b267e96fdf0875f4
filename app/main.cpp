// Entry point of the editor. The window system is not wired in yet: this
// build carries the text engine and reports so.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("tev 0.1.0");
            return 0;
        }
    }
    std::puts("Tev 0.1.0: the text engine is built and tested; the editor window is not part of this build yet.");
    return 0;
}

// Entry point of the editor.
#include <iostream>
#include <string>
#include <vector>

#include "app/Startup.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return tev::RunProgram(args, std::cout, std::cerr);
}

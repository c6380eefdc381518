#include <iostream>

#include "cli/BatchRunner.h"

int main(int argc, char** argv) { return gentrans::RunCli(argc, argv, std::cout, std::cerr); }

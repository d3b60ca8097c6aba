/*
 * Passes runApp the arguments, output streams and whether stderr is a terminal.
 */
#include <unistd.h>

#include <iostream>

#include "tools/sweep/app.h"

int main(int argc, char **argv) { return sweep::runApp(argc, argv, std::cout, std::cerr, isatty(2) != 0); }

/*
 * Passes the command line, without the program name, to RunMakeDemoIcs.
 */
#include "makedemoics.h"

#include <iostream>

int main(int argc, char** argv) {
    return pellmara::RunMakeDemoIcs(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}

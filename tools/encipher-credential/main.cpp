#include "enciphercredential.h"

#include <iostream>

int main(int argc, char** argv) {
    return pellmara::RunEncipherCredential(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout,
                                           std::cerr);
}

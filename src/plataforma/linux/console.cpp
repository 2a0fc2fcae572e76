#include "plataforma/console.hpp"

namespace plataforma {

// Linux hands over the bytes of the command line as they were given, which are UTF-8 here.
std::vector<std::string> argumentosDaLinha(int argc, char** argv) { return {argv, argv + argc}; }

// Streams are bytes already.
void prepararSaidas() {}

}  // namespace plataforma

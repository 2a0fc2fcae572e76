#include "visualizador/entrada.hpp"

int main(int argc, char** argv) { return visualizador::executar(argc, argv); }

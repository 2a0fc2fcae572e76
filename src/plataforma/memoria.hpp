#pragma once
// Advice to the system about memory the program holds.
#include <cstddef>

namespace plataforma {

// Asks for the block to be backed by large pages where the system does that for ordinary memory
// (Linux's transparent huge pages), which spares page faults on a picture's first write. Only
// advice: where it is not taken, the block stays ordinary memory.
void pedirPaginasGrandes(void* bloco, std::size_t bytes);

}  // namespace plataforma

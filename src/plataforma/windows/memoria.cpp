#include "plataforma/memoria.hpp"

namespace plataforma {

// Windows gives large pages only to a process holding the "lock pages in memory" right, and only
// through VirtualAlloc: ordinary memory stays in ordinary pages.
void pedirPaginasGrandes(void*, std::size_t) {}

}  // namespace plataforma

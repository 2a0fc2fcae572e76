#include "plataforma/memoria.hpp"

#include <sys/mman.h>

namespace plataforma {

void pedirPaginasGrandes(void* bloco, std::size_t bytes) { (void)::madvise(bloco, bytes, MADV_HUGEPAGE); }

}  // namespace plataforma

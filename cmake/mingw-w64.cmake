# Cross build for 64-bit Windows with Debian's MinGW-w64, on this machine's Linux.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DPREFIXO_WINDOWS=<prefix> ...
# PREFIXO_WINDOWS is where scripts/windows/preparar.sh installed the cross-built libraries (it
# prints it); the environment variable of the same name serves too.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ALVO_MINGW x86_64-w64-mingw32)

# The posix-threads variant: its libstdc++ has std::thread, std::mutex and std::shared_mutex (over
# winpthreads), which the win32-threads one lacks in g++ 12.
set(CMAKE_C_COMPILER ${ALVO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ALVO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ALVO_MINGW}-windres)

if(NOT PREFIXO_WINDOWS AND DEFINED ENV{PREFIXO_WINDOWS})
  set(PREFIXO_WINDOWS "$ENV{PREFIXO_WINDOWS}")
endif()
if(NOT PREFIXO_WINDOWS)
  message(FATAL_ERROR "PREFIXO_WINDOWS: the prefix scripts/windows/preparar.sh printed")
endif()
# try_compile projects read this file again and need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PREFIXO_WINDOWS)

# Libraries, headers and CMake packages only from the cross-built prefix and the MinGW sysroot
# (zlib comes from Debian's libz-mingw-w64-dev there); programs (pkg-config, nasm) from the host.
set(CMAKE_FIND_ROOT_PATH "${PREFIXO_WINDOWS}" /usr/${ALVO_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees the .pc files of the prefix and of the MinGW sysroot (zlib), nothing of the host.
set(ENV{PKG_CONFIG_LIBDIR}
    "${PREFIXO_WINDOWS}/lib/pkgconfig:${PREFIXO_WINDOWS}/share/pkgconfig:/usr/${ALVO_MINGW}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# One .exe that needs no DLL beside it: libstdc++, libgcc and winpthreads linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Cross-compiling for Windows x64 with Debian's mingw-w64 (posix thread model, which
# std::thread needs). Extra install prefixes of cross-built libraries come in
# CONVERT_CSV_MINGW_PREFIXES (a ;-list, from the environment so try_compile sees it too).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)
set(PKG_CONFIG_EXECUTABLE ${mingw_triplet}-pkg-config CACHE FILEPATH "pkg-config for the target")

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet} $ENV{CONVERT_CSV_MINGW_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# Cross-compiles for 64-bit Windows with Debian's mingw-w64, the -posix variant (its
# std::thread, std::mutex and std::condition_variable). scripts/windows uses it for the
# libraries and for the game:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTRELLOQUIN_WINDOWS_PREFIX=PREFIX ...
# where PREFIX holds the libraries built for Windows; nothing of the build machine's own
# libraries or headers is looked at.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TRELLOQUIN_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TRELLOQUIN_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TRELLOQUIN_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TRELLOQUIN_MINGW}-windres)
set(CMAKE_AR ${TRELLOQUIN_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TRELLOQUIN_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

# Headers, libraries and packages only from the compiler's own root and the prefix named
# on the command line; programs (pkg-config, awk) from the build machine.
set(TRELLOQUIN_WINDOWS_PREFIX "" CACHE PATH "Where the libraries built for Windows are installed")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TRELLOQUIN_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${TRELLOQUIN_MINGW} ${TRELLOQUIN_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

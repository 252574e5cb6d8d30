# Builds the DOS program, a tiny-model .COM for a 386, with this machine's GCC: -m16 makes
# real-mode code (32-bit operations with size prefixes, in a 16-bit segment). Nothing of
# another C or C++ library is linked: the program's own layer (src/common/hosts/dos) starts
# it, calls DOS and holds the few C library functions it uses. The headers of the C++
# library are used as they are (std::string_view, std::span); the 32-bit C library headers
# they include come with Debian's g++-multilib.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(KELVOR_DOS ON)

set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pie \
-fno-asynchronous-unwind-tables -fno-stack-protector -fno-threadsafe-statics \
--param=min-pagesize=0")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -no-pie -Wl,--build-id=none")
# A test program could not be linked without the program's own start-up code.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

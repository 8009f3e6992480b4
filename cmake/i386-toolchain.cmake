# 32-bit x86 build on an x86-64 Debian host (multiarch i386 libraries).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/lib/i386-linux-gnu)

# Without this pkg-config hands out the x86-64 libusb.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")

# Hosts whose kernel refuses i386 programs run them through qemu-user; hosts that run
# them natively need no emulator (OSTREL_I386_EMULATOR=OFF).
option(OSTREL_I386_EMULATOR "Run i386 programs through qemu-i386" ON)
if(OSTREL_I386_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR "qemu-i386;-L;/")
endif()

# Install folders. The library goes into the multiarch folder of the build's word size
# (lib/x86_64-linux-gnu, lib/i386-linux-gnu), where Debian's loader, pkg-config and CMake
# look for it, whatever the prefix. GNUInstallDirs picks that folder by itself only for a
# native build installed under /usr.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CMAKE_INSTALL_LIBDIR)
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH "Object code libraries (LIBDIR)")
endif()
include(GNUInstallDirs)

# Folders below the prefix that udev and systemd read when the prefix is /usr. Debian 12
# has /lib merged into /usr/lib, so /usr/lib/udev/rules.d and /usr/lib/systemd/system are
# read at boot; being relative, they keep an install with another prefix inside it.
set(OSTREL_UDEV_RULES_DIR "lib/udev/rules.d" CACHE PATH "udev rules folder, relative to the prefix")
set(OSTREL_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE PATH "systemd system units folder, relative to the prefix")

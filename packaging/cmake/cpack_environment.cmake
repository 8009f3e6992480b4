# Read by cpack before it builds the packages. dpkg-shlibdeps computes the dependencies
# from the libraries of the packages' architecture (/usr/lib/i386-linux-gnu for the i386
# tree), not from the build machine's compatibility folders such as /usr/lib32.
set(ENV{DEB_HOST_ARCH} "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")

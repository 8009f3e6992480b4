# ostrel_install_configured(TEMPLATE DESTINATION NAME COMPONENT)
# Installs TEMPLATE as DESTINATION/NAME (DESTINATION relative to the prefix) with the
# prefix of that very install written in: @OSTREL_PREFIX@, the folders below it
# (@OSTREL_BINDIR@, @OSTREL_LIBDIR@, @OSTREL_INCLUDEDIR@, @OSTREL_DATADIR@, and
# @OSTREL_DOCDIR@, the documents of the component's package) and @OSTREL_VERSION@. Files
# that name absolute paths (a pkg-config file, a systemd unit) are thus right for
# cmake --install --prefix DIR as well as for the packages under /usr.
function(ostrel_install_configured template destination name component)
  install(CODE "
    set(OSTREL_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    set(OSTREL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(OSTREL_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
    set(OSTREL_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
    set(OSTREL_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
    set(OSTREL_DOCDIR \"${CMAKE_INSTALL_DATADIR}/doc/${OSTREL_PACKAGE_${component}}\")
    set(OSTREL_VERSION \"${PROJECT_VERSION}\")
    set(target \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}\")
    message(STATUS \"Installing: \${target}\")
    configure_file(\"${template}\" \"\${target}\" @ONLY)
    " COMPONENT ${component})
endfunction()

# The tools and the virtual printer. Each tool's rules apply when its target is part of
# the build (the i386 build has none of them); each tool is a package of its own.

# The systemd unit that runs the installer's deletions put off until the next start;
# @OSTREL_INSTALLER@ in it becomes the installed program's path.
set(OSTREL_INSTALLER_BOOT_UNIT ${PROJECT_SOURCE_DIR}/installer/install-restart-deletions.service.in)

function(ostrel_install_manual_page page component)
  ostrel_compress(${OSTREL_PACKAGING_DIR}/man/${page} compressed)
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()

set(icons_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
set(applications_dir ${CMAKE_INSTALL_DATADIR}/applications)

# A desktop tool on PATH: the program, its manual page, its desktop entry and icon (both
# named after the program in lower case).
function(ostrel_install_desktop_tool target component)
  string(TOLOWER ${target} name)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  ostrel_install_manual_page(${target}.1 ${component})
  install(FILES ${OSTREL_PACKAGING_DIR}/applications/${name}.desktop DESTINATION ${applications_dir} COMPONENT ${component})
  install(FILES ${OSTREL_PACKAGING_DIR}/icons/${name}.svg DESTINATION ${icons_dir} COMPONENT ${component})
endfunction()

if(TARGET mtx_virtual_printer)
  ostrel_package(virtual_printer mtx-r410-virtual-printer utils
    "virtual MTX-R410 receipt printer for demos and tests"
    "A receipt printer in software: it takes ESC/POS, configuration, CPCL and
TSPL commands on TCP port 9100 (and a pseudo-terminal), answers status
queries from a simulated state and renders every receipt and label as a PNG
picture with a transcript. A systemd unit runs it on loopback; it is not
enabled by default.")
  install(TARGETS mtx_virtual_printer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT virtual_printer)
  ostrel_install_manual_page(mtx_virtual_printer.1 virtual_printer)
  install(FILES ${PROJECT_SOURCE_DIR}/virtual_printer/README.md
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${OSTREL_PACKAGE_virtual_printer} COMPONENT virtual_printer)
  ostrel_install_configured(${OSTREL_PACKAGING_DIR}/systemd/mtx-virtual-printer.service.in
    ${OSTREL_SYSTEMD_UNIT_DIR} mtx-virtual-printer.service virtual_printer)
endif()

if(TARGET Olvane)
  ostrel_package(configurator mtx-r410-configurator utils
    "configurator of the MTX-R410 receipt printer (Olvane)"
    "Olvane finds the MTX-R410 on USB (or on the network or a serial line),
shows whether it is connected and changes the settings the printer stores:
USB class, buzzer, print speed, reprint after paper-out, paper-near-end
sensor, default font, print density, factory defaults. It also reads and
writes the printer's IP address, mask and gateway through its web page.")
  ostrel_install_desktop_tool(Olvane configurator)
endif()

if(TARGET Tillbell)
  ostrel_package(drawer_tester mtx-r410-drawer-tester utils
    "cash drawer tester for the MTX-R410 receipt printer (Tillbell)"
    "Tillbell pulses the cash drawer on the printer's drawer port when one large
button is pressed, then watches the drawer sensor and shows a blinking warning
window while the drawer stays open.")
  ostrel_install_desktop_tool(Tillbell drawer_tester)
endif()

# The package installer is called install, like the system's install(1) that every build
# runs: it never goes into a folder on PATH. It lives in its package's library folder
# and is started by its path (or as the copy beside an install.ini).
if(TARGET install_program)
  ostrel_package(installer mtx-r410-installer admin
    "setup program for MTX-R410 software packages"
    "The installer copies the fonts, files and links that the install.ini beside it
names, runs the programs it lists, registers an uninstall entry and removes all
of it again on request, putting off until the next start the deletions of files
that are in use. It is installed as lib/mtx-r410-installer/install, off the
PATH, so that it never stands in for the system's install(1).")
  set(installer_dir lib/${OSTREL_PACKAGE_installer})
  install(TARGETS install_program RUNTIME DESTINATION ${installer_dir} COMPONENT installer)
  if(OSTREL_INSTALLER_BOOT_UNIT)
    get_filename_component(unit_name ${OSTREL_INSTALLER_BOOT_UNIT} NAME)
    install(CODE "set(OSTREL_INSTALLER \"\${CMAKE_INSTALL_PREFIX}/${installer_dir}/install\")" COMPONENT installer)
    string(REGEX REPLACE "\\.in$" "" unit_name ${unit_name})
    ostrel_install_configured(${OSTREL_INSTALLER_BOOT_UNIT} ${OSTREL_SYSTEMD_UNIT_DIR} ${unit_name} installer)
    # Enabled by the package itself: the unit does nothing on a machine without the
    # installer's registry store, and a deletion put off must not wait for an admin.
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging/sysinit.target.wants)
    file(CREATE_LINK ../${unit_name} ${PROJECT_BINARY_DIR}/packaging/sysinit.target.wants/${unit_name} SYMBOLIC)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/sysinit.target.wants/${unit_name}
      DESTINATION ${OSTREL_SYSTEMD_UNIT_DIR}/sysinit.target.wants COMPONENT installer)
  endif()
endif()

# The driver installer finds its Driver folder beside itself, so both live in the
# package's library folder; the command on PATH is a link to it.
if(TARGET Varaset)
  ostrel_package(driver_installer mtx-r410-driver-installer admin
    "printer driver installer for the MTX-R410 receipt printer (Varaset)"
    "Varaset installs the MTX-R410's CUPS driver (its filter and PPD) and adds a
print queue for the printer, once the user has accepted the installation terms.")
  set(driver_installer_dir lib/${OSTREL_PACKAGE_driver_installer})
  install(TARGETS Varaset RUNTIME DESTINATION ${driver_installer_dir} COMPONENT driver_installer)
  ostrel_install_manual_page(Varaset.1 driver_installer)
  # What its steps install: the CUPS filters, the PPD and the udev rule.
  install(TARGETS rastertomtxr410 mtxr410-jpegtojfif RUNTIME DESTINATION ${driver_installer_dir}/Driver COMPONENT driver_installer)
  install(FILES ${PROJECT_SOURCE_DIR}/driver_installer/Driver/mtx-r410.ppd ${OSTREL_PACKAGING_DIR}/udev/70-mtx-r410.rules
    DESTINATION ${driver_installer_dir}/Driver COMPONENT driver_installer)
  file(RELATIVE_PATH link_target /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${driver_installer_dir}/Varaset)
  file(CREATE_LINK ${link_target} ${PROJECT_BINARY_DIR}/packaging/Varaset SYMBOLIC)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/Varaset DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT driver_installer)
  install(FILES ${OSTREL_PACKAGING_DIR}/applications/varaset.desktop DESTINATION ${applications_dir} COMPONENT driver_installer)
  install(FILES ${OSTREL_PACKAGING_DIR}/icons/varaset.svg DESTINATION ${icons_dir} COMPONENT driver_installer)
  # Started from the menu as a user, Varaset runs itself through pkexec; the policy names
  # it in the password dialog and lets it show its window.
  ostrel_install_configured(${OSTREL_PACKAGING_DIR}/polkit/com.vorn.mtx-r410.varaset.policy.in
    ${CMAKE_INSTALL_DATADIR}/polkit-1/actions com.vorn.mtx-r410.varaset.policy driver_installer)
endif()

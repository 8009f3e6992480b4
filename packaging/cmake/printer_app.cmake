# The printer application's package: the program on PATH, its manual page and a systemd
# unit that serves the printer on the network once enabled.
if(TARGET mtx-r410-printer-app)
  ostrel_package(printer_app mtx-r410-printer-app text
    "MTX-R410 receipt printer as an IPP Everywhere printer"
    "mtx-r410-printer-app serves an MTX-R410 on USB or on the network as an IPP
Everywhere printer: computers, tablets and phones print receipts to it with no
driver installed, and its web page adds the printer and sets its defaults (the
cut, the cash drawer pulse). A systemd unit runs it; it is not enabled by
default.")
  install(TARGETS mtx-r410-printer-app RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT printer_app)
  ostrel_install_manual_page(mtx-r410-printer-app.1 printer_app)
  ostrel_install_configured(${OSTREL_PACKAGING_DIR}/systemd/mtx-r410-printer-app.service.in
    ${OSTREL_SYSTEMD_UNIT_DIR} mtx-r410-printer-app.service printer_app)
endif()

# Runs at install time, so that the entry's working directory follows the prefix actually
# installed to (`cmake --install --prefix`, or the package's), not the one configured.
function(dialclock_install_path relative result)
  if(IS_ABSOLUTE "${relative}")
    set(${result} "${relative}" PARENT_SCOPE)
  else()
    set(${result} "${CMAKE_INSTALL_PREFIX}/${relative}" PARENT_SCOPE)
  endif()
endfunction()

dialclock_install_path("${DIALCLOCK_INSTALL_DATADIR}/dialclock" DIALCLOCK_FONT_DIR)
dialclock_install_path("${DIALCLOCK_INSTALL_DATADIR}/applications" desktopEntryDir)
# One staged copy per destination, so that installs to different places may run side by side.
string(MD5 destinationKey "$ENV{DESTDIR}${desktopEntryDir}")
set(staged "${DIALCLOCK_DESKTOP_STAGING_DIR}/${destinationKey}/dialclock.desktop")
configure_file("${DIALCLOCK_DESKTOP_TEMPLATE}" "${staged}" @ONLY)
file(INSTALL DESTINATION "${desktopEntryDir}" TYPE FILE FILES "${staged}")

# Read by cpack before it makes the Debian package: the package's dependencies, from the built
# program and window module. What the program needs is Depends; what only the window needs
# (SDL2) is Recommends, so a machine without a desktop can go without it and still run the clock
# in its terminal.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

find_program(DIALCLOCK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT DIALCLOCK_DPKG_SHLIBDEPS)
  message(FATAL_ERROR "dpkg-shlibdeps (package dpkg-dev) is needed to work out the package's dependencies")
endif()

set(objects -e${CPACK_DIALCLOCK_PROGRAM})
if(EXISTS "${CPACK_DIALCLOCK_WINDOW_MODULE}")
  list(APPEND objects -dRecommends -e${CPACK_DIALCLOCK_WINDOW_MODULE})
endif()

# dpkg-shlibdeps wants a source package around it, and drops from Recommends what Depends holds.
set(scratch "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/dependencies")
file(REMOVE_RECURSE "${scratch}")
file(WRITE "${scratch}/debian/control" "")
execute_process(COMMAND ${DIALCLOCK_DPKG_SHLIBDEPS} -O --ignore-missing-info ${objects}
                WORKING_DIRECTORY "${scratch}"
                OUTPUT_VARIABLE found ERROR_VARIABLE complaints RESULT_VARIABLE status)
file(REMOVE_RECURSE "${scratch}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-shlibdeps failed: ${complaints}")
endif()

if(found MATCHES "shlibs:Depends=([^\n]*)")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
endif()
if(found MATCHES "shlibs:Recommends=([^\n]*)")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${CMAKE_MATCH_1}")
endif()

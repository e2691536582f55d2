# The release's version, which launcher-pack prints: one setting for the
# packers of a build, the Windows one and the build machine's (host-pack/).
include_guard(GLOBAL)
set(LAUNCHER_VERSION "1.0" CACHE STRING "The release's version, which launcher-pack --version prints")
if(NOT LAUNCHER_VERSION MATCHES "^[0-9A-Za-z][0-9A-Za-z.+~-]*$")
  message(FATAL_ERROR "LAUNCHER_VERSION \"${LAUNCHER_VERSION}\": only letters, digits and . + ~ -")
endif()

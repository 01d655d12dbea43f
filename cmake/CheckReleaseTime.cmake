# Run at every build: the programs carry the time configured, so a SOURCE_DATE_EPOCH
# given to the build that says otherwise stops it instead of being ignored.
#   cmake -DCONFIGURED=seconds -DSETUP=Corvane_Setup.exe -P CheckReleaseTime.cmake
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "${CONFIGURED}")
  file(REMOVE "${SETUP}")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is $ENV{SOURCE_DATE_EPOCH} for this build, but the "
                      "build tree was configured with ${CONFIGURED}: configure again with it set "
                      "(SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH} cmake --preset ...), then build.")
endif()

# Run at every build, through the setup's guard (SetupGuard.cmake): the programs carry
# the time configured, so a SOURCE_DATE_EPOCH given to the build that says otherwise
# stops it instead of being ignored.
#   cmake -DCONFIGURED=seconds -P CheckReleaseTime.cmake
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "${CONFIGURED}")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is $ENV{SOURCE_DATE_EPOCH} for this build, but the "
                      "build tree was configured with ${CONFIGURED}: configure again with it set "
                      "(SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH} cmake --preset ...), then build.")
endif()

# Release settings: the time stamp every program carries, and Authenticode signing.
# corvane_windows_program (Product.cmake) applies them after each link.

# The build's time: SOURCE_DATE_EPOCH when set, else the time of the last commit of
# this project's own repository, else the number in the file SOURCE_DATE_EPOCH that a
# release's source archive carries (scripts/release.sh), else 0. Git counts only when
# its work tree's top is this source folder: sources unpacked inside some other work
# tree are not that tree's commit. A SOURCE_DATE_EPOCH given at a configure stays the
# tree's time (CORVANE_RELEASE_TIME): a configure that a build starts later, for a
# changed payload folder or a new commit, runs in the build's environment, which need
# not hold it, and must not quietly move the time. It changes when SOURCE_DATE_EPOCH
# is given again, and -DCORVANE_RELEASE_TIME= goes back to the commit's time. That one
# is resolved at every configure and never cached, so a new commit takes effect (the
# branch's log is a configure input).
set(CORVANE_RELEASE_TIME "" CACHE STRING
    "The release time this tree was configured with (SOURCE_DATE_EPOCH at a configure sets it); empty: the last commit's")
function(corvane_check_time value what)
  if(NOT value MATCHES "^[0-9]+$" OR value GREATER 4294967295)
    message(FATAL_ERROR "${what} is not a number of seconds since 1970 that a PE time stamp can hold")
  endif()
endfunction()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(CORVANE_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  corvane_check_time("${CORVANE_SOURCE_DATE_EPOCH}" "SOURCE_DATE_EPOCH=${CORVANE_SOURCE_DATE_EPOCH}")
  set(CORVANE_RELEASE_TIME "${CORVANE_SOURCE_DATE_EPOCH}" CACHE STRING "" FORCE)
  set(time_source "SOURCE_DATE_EPOCH; the tree keeps it until it is given again")
elseif(NOT CORVANE_RELEASE_TIME STREQUAL "")
  set(CORVANE_SOURCE_DATE_EPOCH "${CORVANE_RELEASE_TIME}")
  corvane_check_time("${CORVANE_SOURCE_DATE_EPOCH}" "CORVANE_RELEASE_TIME=${CORVANE_SOURCE_DATE_EPOCH}")
  set(time_source "SOURCE_DATE_EPOCH of an earlier configure; -DCORVANE_RELEASE_TIME= takes the commit's")
else()
  set(CORVANE_SOURCE_DATE_EPOCH 0)
  set(time_source "no git repository of its own: 0")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${PROJECT_SOURCE_DIR}" rev-parse --show-toplevel
                    OUTPUT_VARIABLE git_top RESULT_VARIABLE git_result
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    get_filename_component(git_top "${git_top}" REALPATH)
    get_filename_component(source_real "${PROJECT_SOURCE_DIR}" REALPATH)
    if(git_result EQUAL 0 AND git_top STREQUAL source_real)
      execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct
                      OUTPUT_VARIABLE commit_time RESULT_VARIABLE git_result
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(git_result EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
        set(CORVANE_SOURCE_DATE_EPOCH "${commit_time}")
        set(time_source "the last commit")
      endif()
      execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${PROJECT_SOURCE_DIR}" rev-parse --absolute-git-dir
                      OUTPUT_VARIABLE git_dir RESULT_VARIABLE git_result
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(git_result EQUAL 0 AND EXISTS "${git_dir}/logs/HEAD")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/logs/HEAD")
      endif()
    elseif(git_result EQUAL 0)
      set(time_source "the sources lie inside another repository (${git_top}), whose commits are not theirs: 0")
    endif()
  endif()
  if(NOT time_source STREQUAL "the last commit" AND EXISTS "${PROJECT_SOURCE_DIR}/SOURCE_DATE_EPOCH")
    file(STRINGS "${PROJECT_SOURCE_DIR}/SOURCE_DATE_EPOCH" CORVANE_SOURCE_DATE_EPOCH LIMIT_COUNT 1)
    corvane_check_time("${CORVANE_SOURCE_DATE_EPOCH}"
                       "${PROJECT_SOURCE_DIR}/SOURCE_DATE_EPOCH holds \"${CORVANE_SOURCE_DATE_EPOCH}\", which")
    set(time_source "the file SOURCE_DATE_EPOCH of the source archive")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/SOURCE_DATE_EPOCH")
  endif()
endif()
message(STATUS "Release time stamp: ${CORVANE_SOURCE_DATE_EPOCH} (${time_source})")

set(CORVANE_SIGN_PKCS12 "" CACHE FILEPATH
    "PKCS#12 file of the publisher's code-signing certificate; empty: programs are not signed")
set(CORVANE_SIGN_PASSWORD_FILE "" CACHE FILEPATH
    "File whose content is the PKCS#12 file's password (read by the signing tool at build time)")
set(CORVANE_SIGN_TIMESTAMP_URL "" CACHE STRING
    "RFC 3161 time-stamp server for the signatures; empty: no counter-signature")

# On by default: a signed setup whose programs are not signed shows them, elevated, as
# of an unknown publisher. Without a certificate it has no effect.
option(CORVANE_SIGN_PAYLOAD
       "With a certificate, sign the unsigned programs of CORVANE_PAYLOAD_DIR (copies of them)" ON)

set(CORVANE_SIGN OFF)
if(CORVANE_SIGN_PKCS12)
  foreach(setting CORVANE_SIGN_PKCS12 CORVANE_SIGN_PASSWORD_FILE)
    if(NOT ${setting} OR NOT EXISTS "${${setting}}")
      message(FATAL_ERROR "Signing needs ${setting} to name an existing file (it is '${${setting}}')")
    endif()
  endforeach()
  find_program(CORVANE_OSSLSIGNCODE osslsigncode)
  if(NOT CORVANE_OSSLSIGNCODE)
    message(FATAL_ERROR "Signing needs osslsigncode (Debian package osslsigncode)")
  endif()
  set(CORVANE_SIGN ON)

  # The signature's description and URL are the product's own (IdentitySettings.cmake).
  set(CORVANE_SIGN_URL "${CORVANE_HELP_URL}")
  set(CORVANE_SIGN_DESCRIPTION "${CORVANE_PRODUCT_ID} ${CORVANE_VERSION_TAG}")
  message(STATUS "Signing as \"${CORVANE_SIGN_DESCRIPTION}\" (${CORVANE_SIGN_URL}) with ${CORVANE_SIGN_PKCS12}")
endif()

# Payload signing goes with the certificate: clearing it turns both off.
set(CORVANE_SIGNS_PAYLOAD OFF)
if(CORVANE_SIGN AND CORVANE_SIGN_PAYLOAD)
  set(CORVANE_SIGNS_PAYLOAD ON)
endif()

# One file that changes exactly when these settings do: every program links against
# it, so a new time stamp or certificate relinks, restamps and re-signs (and the
# staged payload is staged anew when CORVANE_SIGN_PAYLOAD changes).
set(CORVANE_RELEASE_SETTINGS "${CMAKE_BINARY_DIR}/release-settings.txt")
file(CONFIGURE OUTPUT "${CORVANE_RELEASE_SETTINGS}" CONTENT
     "time ${CORVANE_SOURCE_DATE_EPOCH}\nsign ${CORVANE_SIGN} ${CORVANE_SIGN_PKCS12} ${CORVANE_SIGN_TIMESTAMP_URL}\npayload ${CORVANE_SIGNS_PAYLOAD}\n")

# Every build first checks that its SOURCE_DATE_EPOCH, if any, is the configured one.
add_custom_target(corvane_release_time
  COMMAND ${CORVANE_GUARDED} "${CMAKE_COMMAND}" -DCONFIGURED=${CORVANE_SOURCE_DATE_EPOCH}
          -P "${CMAKE_CURRENT_LIST_DIR}/CheckReleaseTime.cmake"
  VERBATIM)

# The arguments of ReleaseSteps.cmake that sign a program; empty when signing is off.
# The steps run through the setup's guard (COMMAND ${CORVANE_GUARDED} cmake ... -P
# ReleaseSteps.cmake): a step that fails takes the setup with it.
function(corvane_sign_arguments out)
  set(arguments "")
  if(CORVANE_SIGN)
    set(arguments "-DSIGN_TOOL=${CORVANE_OSSLSIGNCODE}" "-DSIGN_PKCS12=${CORVANE_SIGN_PKCS12}"
                  "-DSIGN_PASSWORD_FILE=${CORVANE_SIGN_PASSWORD_FILE}"
                  "-DSIGN_DESCRIPTION=${CORVANE_SIGN_DESCRIPTION}" "-DSIGN_URL=${CORVANE_SIGN_URL}"
                  "-DSIGN_TIME=${CORVANE_SOURCE_DATE_EPOCH}"
                  "-DSIGN_TIMESTAMP_URL=${CORVANE_SIGN_TIMESTAMP_URL}")
  endif()
  set(${out} "${arguments}" PARENT_SCOPE)
endfunction()

set(CORVANE_RELEASE_STEPS "${CMAKE_CURRENT_LIST_DIR}/ReleaseSteps.cmake")

# Release settings: the time stamp every program carries, and Authenticode signing.
# corvane_windows_program (Product.cmake) applies them after each link.

# The build's time: SOURCE_DATE_EPOCH when set, else the time of the last commit, else
# 0. Resolved at every configure and never cached, so a changed value takes effect; a
# new commit configures anew (the branch's log is a configure input).
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(CORVANE_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT CORVANE_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$" OR CORVANE_SOURCE_DATE_EPOCH GREATER 4294967295)
    message(FATAL_ERROR "SOURCE_DATE_EPOCH=${CORVANE_SOURCE_DATE_EPOCH} is not a number of seconds "
                        "since 1970 that a PE time stamp can hold")
  endif()
else()
  set(CORVANE_SOURCE_DATE_EPOCH 0)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct
                    OUTPUT_VARIABLE commit_time RESULT_VARIABLE git_result
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(git_result EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
      set(CORVANE_SOURCE_DATE_EPOCH "${commit_time}")
    endif()
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${PROJECT_SOURCE_DIR}" rev-parse --absolute-git-dir
                    OUTPUT_VARIABLE git_dir RESULT_VARIABLE git_result
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(git_result EQUAL 0 AND EXISTS "${git_dir}/logs/HEAD")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/logs/HEAD")
    endif()
  endif()
endif()
message(STATUS "Release time stamp: ${CORVANE_SOURCE_DATE_EPOCH}")

set(CORVANE_SIGN_PKCS12 "" CACHE FILEPATH
    "PKCS#12 file of the publisher's code-signing certificate; empty: programs are not signed")
set(CORVANE_SIGN_PASSWORD_FILE "" CACHE FILEPATH
    "File whose content is the PKCS#12 file's password (read by the signing tool at build time)")
set(CORVANE_SIGN_TIMESTAMP_URL "" CACHE STRING
    "RFC 3161 time-stamp server for the signatures; empty: no counter-signature")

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

  # The signature's description and URL are the product's own constants.
  file(READ "${PROJECT_SOURCE_DIR}/src/common/Constants.h" constants)
  string(REGEX MATCH "#define PRODUCT_ID L\"([^\"]*)\"" _ "${constants}")
  set(product_id "${CMAKE_MATCH_1}")
  string(REGEX MATCH "#define PRODUCT_VERSION_TAG L\"([^\"]*)\"" _ "${constants}")
  set(version_tag "${CMAKE_MATCH_1}")
  string(REGEX MATCH "PublisherUrl\\[\\] = L\"([^\"]*)\"" _ "${constants}")
  set(CORVANE_SIGN_URL "${CMAKE_MATCH_1}")
  set(CORVANE_SIGN_DESCRIPTION "${product_id} ${version_tag}")
  if(NOT product_id OR NOT version_tag OR NOT CORVANE_SIGN_URL)
    message(FATAL_ERROR "Constants.h lacks the product name, version tag or publisher URL")
  endif()
  message(STATUS "Signing as \"${CORVANE_SIGN_DESCRIPTION}\" (${CORVANE_SIGN_URL}) with ${CORVANE_SIGN_PKCS12}")
endif()

# One file that changes exactly when these settings do: every program links against
# it, so a new time stamp or certificate relinks, restamps and re-signs.
set(CORVANE_RELEASE_SETTINGS "${CMAKE_BINARY_DIR}/release-settings.txt")
file(CONFIGURE OUTPUT "${CORVANE_RELEASE_SETTINGS}" CONTENT
     "time ${CORVANE_SOURCE_DATE_EPOCH}\nsign ${CORVANE_SIGN} ${CORVANE_SIGN_PKCS12} ${CORVANE_SIGN_TIMESTAMP_URL}\n")

# The commands that sign `file` in place; empty when signing is off. The password
# stays in its file: the tool reads it from there.
function(corvane_sign_commands file out)
  set(commands "")
  if(CORVANE_SIGN)
    set(timestamp "")
    if(CORVANE_SIGN_TIMESTAMP_URL)
      set(timestamp -ts "${CORVANE_SIGN_TIMESTAMP_URL}")
    endif()
    set(commands
      COMMAND "${CMAKE_COMMAND}" -E rm -f "${file}.signed"
      COMMAND "${CORVANE_OSSLSIGNCODE}" sign -pkcs12 "${CORVANE_SIGN_PKCS12}"
              -readpass "${CORVANE_SIGN_PASSWORD_FILE}" -h sha256
              -n "${CORVANE_SIGN_DESCRIPTION}" -i "${CORVANE_SIGN_URL}" ${timestamp}
              -time ${CORVANE_SOURCE_DATE_EPOCH} -in "${file}" -out "${file}.signed"
      COMMAND "${CMAKE_COMMAND}" -E rename "${file}.signed" "${file}")
  endif()
  set(${out} "${commands}" PARENT_SCOPE)
endfunction()

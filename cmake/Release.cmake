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

# Signing: one of three ways to the key. A PKCS#12 file (a private authority's key);
# a key on a PKCS#11 token or HSM (where the public authorities keep them), with its
# certificate in a file; or the publisher's own signing command (a cloud signing
# service's client), run with the file to sign as its last argument. Secrets stay in
# their files: the tools get the files' names, never their contents.
set(CORVANE_SIGN_PKCS12 "" CACHE FILEPATH
    "PKCS#12 file of the publisher's code-signing certificate; empty: programs are not signed")
set(CORVANE_SIGN_PASSWORD_FILE "" CACHE FILEPATH
    "File whose content is the PKCS#12 file's password (read by the signing tool at build time)")
set(CORVANE_SIGN_PKCS11_MODULE "" CACHE FILEPATH
    "PKCS#11 module of the token that holds the signing key; empty: no token")
set(CORVANE_SIGN_PKCS11_KEY "" CACHE STRING "PKCS#11 URI of the signing key on the token (pkcs11:...)")
set(CORVANE_SIGN_PIN_FILE "" CACHE FILEPATH "File whose content is the token's PIN")
set(CORVANE_SIGN_CERT "" CACHE FILEPATH
    "PEM file of the code-signing certificate (and its chain) of the token's key or the signing command")
set(CORVANE_SIGN_COMMAND "" CACHE STRING
    "A publisher's signing command; it is given the file to sign as its last argument and signs it in place")
set(CORVANE_SIGN_TIMESTAMP_URL "" CACHE STRING
    "RFC 3161 time-stamp server for the signatures; empty: no counter-signature")

# On by default: a signed setup whose programs are not signed shows them, elevated, as
# of an unknown publisher. Without a certificate it has no effect.
option(CORVANE_SIGN_PAYLOAD
       "With a certificate, sign the unsigned programs of CORVANE_PAYLOAD_DIR (copies of them)" ON)

set(CORVANE_SIGN OFF)
set(CORVANE_SIGN_METHOD "")
set(CORVANE_SIGN_INPUTS "")
set(methods "")
foreach(method PKCS12 PKCS11_MODULE COMMAND)
  if(NOT CORVANE_SIGN_${method} STREQUAL "")
    list(APPEND methods CORVANE_SIGN_${method})
  endif()
endforeach()
list(LENGTH methods method_count)
if(method_count GREATER 1)
  string(REPLACE ";" ", " methods "${methods}")
  message(FATAL_ERROR "Signing takes one key, but ${methods} are all set: clear all but one (-DNAME=)")
endif()

function(corvane_sign_need_file setting what)
  if(NOT ${setting} OR NOT EXISTS "${${setting}}" OR IS_DIRECTORY "${${setting}}")
    message(FATAL_ERROR "Signing with ${what} needs ${setting} to name an existing file (it is '${${setting}}')")
  endif()
endfunction()
# A secret's file that others may read is a leak waiting to happen: said, not refused.
function(corvane_sign_private_file setting)
  execute_process(COMMAND stat -L -c %a "${${setting}}" OUTPUT_VARIABLE mode
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result ERROR_QUIET)
  if(result EQUAL 0 AND mode MATCHES "[1-7]$|[1-7].$")
    message(WARNING "${setting} (${${setting}}) may be read by other users (mode ${mode}): "
                    "chmod 600 '${${setting}}'")
  endif()
endfunction()

set(signing_dir "${CMAKE_BINARY_DIR}/signing")
set(CORVANE_SIGN_CERT_PEM "")
if(CORVANE_SIGN_PKCS12)
  set(CORVANE_SIGN_METHOD pkcs12)
  corvane_sign_need_file(CORVANE_SIGN_PKCS12 "a PKCS#12 file")
  corvane_sign_need_file(CORVANE_SIGN_PASSWORD_FILE "a PKCS#12 file")
  corvane_sign_private_file(CORVANE_SIGN_PASSWORD_FILE)
  set(CORVANE_SIGN_INPUTS "${CORVANE_SIGN_PKCS12}" "${CORVANE_SIGN_PASSWORD_FILE}")
elseif(CORVANE_SIGN_PKCS11_MODULE)
  set(CORVANE_SIGN_METHOD pkcs11)
  corvane_sign_need_file(CORVANE_SIGN_PKCS11_MODULE "a PKCS#11 token")
  corvane_sign_need_file(CORVANE_SIGN_CERT "a PKCS#11 token")
  corvane_sign_need_file(CORVANE_SIGN_PIN_FILE "a PKCS#11 token")
  corvane_sign_private_file(CORVANE_SIGN_PIN_FILE)
  if(NOT CORVANE_SIGN_PKCS11_KEY MATCHES "^pkcs11:")
    message(FATAL_ERROR "Signing with a PKCS#11 token needs CORVANE_SIGN_PKCS11_KEY, the key's "
                        "PKCS#11 URI (pkcs11:token=...;object=...), not '${CORVANE_SIGN_PKCS11_KEY}'")
  endif()
  if(CORVANE_SIGN_PKCS11_KEY MATCHES "[?&;]pin-")
    message(FATAL_ERROR "CORVANE_SIGN_PKCS11_KEY holds a PIN: the PIN goes into CORVANE_SIGN_PIN_FILE, "
                        "which no command line, cache or log shows")
  endif()
  set(CORVANE_SIGN_INPUTS "${CORVANE_SIGN_PKCS11_MODULE}" "${CORVANE_SIGN_CERT}" "${CORVANE_SIGN_PIN_FILE}")
  set(CORVANE_SIGN_CERT_PEM "${CORVANE_SIGN_CERT}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CORVANE_SIGN_CERT}")
elseif(CORVANE_SIGN_COMMAND)
  set(CORVANE_SIGN_METHOD command)
  separate_arguments(sign_command UNIX_COMMAND "${CORVANE_SIGN_COMMAND}")
  list(GET sign_command 0 sign_program)
  find_program(sign_program_path "${sign_program}" NO_CACHE)
  if(NOT sign_program_path)
    message(FATAL_ERROR "CORVANE_SIGN_COMMAND runs ${sign_program}, which is not a program here")
  endif()
  set(CORVANE_SIGN_INPUTS "${sign_program_path}")
  if(CORVANE_SIGN_CERT)
    corvane_sign_need_file(CORVANE_SIGN_CERT "a signing command")
    list(APPEND CORVANE_SIGN_INPUTS "${CORVANE_SIGN_CERT}")
    set(CORVANE_SIGN_CERT_PEM "${CORVANE_SIGN_CERT}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CORVANE_SIGN_CERT}")
  endif()
endif()

if(CORVANE_SIGN_METHOD)
  find_program(CORVANE_OSSLSIGNCODE osslsigncode)
  find_program(CORVANE_OPENSSL openssl)
  if(NOT CORVANE_OSSLSIGNCODE OR NOT CORVANE_OPENSSL)
    message(FATAL_ERROR "Signing needs osslsigncode and openssl (Debian packages osslsigncode, openssl)")
  endif()
  file(MAKE_DIRECTORY "${signing_dir}")
  if(CORVANE_SIGN_METHOD STREQUAL "pkcs12")
    # The password is tried here, not first at the build's first program: openssl reads
    # it from its file, and the certificate it unlocks is checked below.
    set(CORVANE_SIGN_CERT_PEM "${signing_dir}/certificate.pem")
    foreach(legacy "" "-legacy")
      execute_process(COMMAND "${CORVANE_OPENSSL}" pkcs12 ${legacy} -in "${CORVANE_SIGN_PKCS12}"
                              -passin "file:${CORVANE_SIGN_PASSWORD_FILE}" -nokeys -clcerts
                              -out "${CORVANE_SIGN_CERT_PEM}"
                      RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE pkcs12_error)
      if(result EQUAL 0)
        break()
      endif()
    endforeach()
    # A password file or key changed since configures anew, and is tried again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CORVANE_SIGN_PKCS12}"
                                                                   "${CORVANE_SIGN_PASSWORD_FILE}")
    if(NOT result EQUAL 0)
      file(REMOVE "${CORVANE_SIGN_CERT_PEM}")
      message(FATAL_ERROR "The password in CORVANE_SIGN_PASSWORD_FILE (${CORVANE_SIGN_PASSWORD_FILE}) "
                          "does not open CORVANE_SIGN_PKCS12 (${CORVANE_SIGN_PKCS12}): a wrong password, "
                          "or not a PKCS#12 file. openssl says: ${pkcs12_error}")
    endif()
  endif()
  set(CORVANE_SIGN ON)
  # The key's URI or the command go to the signing steps in a file: their ";" and
  # blanks would not survive a command line's lists.
  set(CORVANE_SIGN_KEY_OR_COMMAND_FILE "${signing_dir}/${CORVANE_SIGN_METHOD}.txt")
  if(CORVANE_SIGN_METHOD STREQUAL "pkcs11")
    file(CONFIGURE OUTPUT "${CORVANE_SIGN_KEY_OR_COMMAND_FILE}" CONTENT "${CORVANE_SIGN_PKCS11_KEY}" @ONLY)
  elseif(CORVANE_SIGN_METHOD STREQUAL "command")
    file(CONFIGURE OUTPUT "${CORVANE_SIGN_KEY_OR_COMMAND_FILE}" CONTENT "${CORVANE_SIGN_COMMAND}" @ONLY)
  endif()

  # The signature's description and URL are the product's own (IdentitySettings.cmake).
  set(CORVANE_SIGN_URL "${CORVANE_HELP_URL}")
  set(CORVANE_SIGN_DESCRIPTION "${CORVANE_PRODUCT_ID} ${CORVANE_VERSION_TAG}")
  message(STATUS "Signing as \"${CORVANE_SIGN_DESCRIPTION}\" (${CORVANE_SIGN_URL}) with "
                 "the ${CORVANE_SIGN_METHOD} key")
endif()

# The certificate's fingerprint (what a release records instead of a key's path), and
# its validity: a signature whose time lies outside it verifies nowhere.
set(CORVANE_SIGN_CERT_SHA256 "")
if(CORVANE_SIGN_CERT_PEM)
  execute_process(COMMAND "${CORVANE_OPENSSL}" x509 -in "${CORVANE_SIGN_CERT_PEM}" -noout
                          -fingerprint -sha256 -startdate -enddate
                  OUTPUT_VARIABLE cert_fields RESULT_VARIABLE result ERROR_VARIABLE cert_error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "The signing certificate (${CORVANE_SIGN_CERT_PEM}) is not a PEM certificate: ${cert_error}")
  endif()
  string(REGEX MATCH "Fingerprint=([0-9A-F:]+)" _ "${cert_fields}")
  string(REPLACE ":" "" CORVANE_SIGN_CERT_SHA256 "${CMAKE_MATCH_1}")
  string(TOLOWER "${CORVANE_SIGN_CERT_SHA256}" CORVANE_SIGN_CERT_SHA256)
  foreach(bound notBefore notAfter)
    string(REGEX MATCH "${bound}=([^\n]+)" _ "${cert_fields}")
    execute_process(COMMAND date -u -d "${CMAKE_MATCH_1}" +%s OUTPUT_VARIABLE ${bound}
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
    set(${bound}_text "${CMAKE_MATCH_1}")
  endforeach()
  if(CORVANE_SOURCE_DATE_EPOCH LESS notBefore)
    message(FATAL_ERROR "The signing time, the release time ${CORVANE_SOURCE_DATE_EPOCH}, lies before "
                        "the certificate's validity (from ${notBefore_text}): such a signature "
                        "verifies nowhere. Build a commit made after that, or give SOURCE_DATE_EPOCH "
                        "at configure.")
  endif()
  if(CORVANE_SOURCE_DATE_EPOCH GREATER notAfter)
    message(FATAL_ERROR "The signing time, the release time ${CORVANE_SOURCE_DATE_EPOCH}, lies after "
                        "the certificate's validity (until ${notAfter_text}): it had expired.")
  endif()
endif()
set(CORVANE_SIGN_CERT_SHA256 "${CORVANE_SIGN_CERT_SHA256}" CACHE INTERNAL
    "SHA-256 fingerprint of the signing certificate, when it is known")
set(CORVANE_SIGN_METHOD "${CORVANE_SIGN_METHOD}" CACHE INTERNAL "pkcs12, pkcs11, command or empty")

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
     "time ${CORVANE_SOURCE_DATE_EPOCH}\nsign ${CORVANE_SIGN} ${CORVANE_SIGN_METHOD} ${CORVANE_SIGN_INPUTS} ${CORVANE_SIGN_PKCS11_KEY} ${CORVANE_SIGN_COMMAND} ${CORVANE_SIGN_CERT_SHA256} ${CORVANE_SIGN_TIMESTAMP_URL}\npayload ${CORVANE_SIGNS_PAYLOAD}\n")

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
    set(arguments "-DSIGN_METHOD=${CORVANE_SIGN_METHOD}" "-DSIGN_TOOL=${CORVANE_OSSLSIGNCODE}"
                  "-DSIGN_DESCRIPTION=${CORVANE_SIGN_DESCRIPTION}" "-DSIGN_URL=${CORVANE_SIGN_URL}"
                  "-DSIGN_TIME=${CORVANE_SOURCE_DATE_EPOCH}"
                  "-DSIGN_TIMESTAMP_URL=${CORVANE_SIGN_TIMESTAMP_URL}")
    if(CORVANE_SIGN_METHOD STREQUAL "pkcs12")
      list(APPEND arguments "-DSIGN_PKCS12=${CORVANE_SIGN_PKCS12}"
                            "-DSIGN_PASSWORD_FILE=${CORVANE_SIGN_PASSWORD_FILE}")
    elseif(CORVANE_SIGN_METHOD STREQUAL "pkcs11")
      list(APPEND arguments "-DSIGN_PKCS11_MODULE=${CORVANE_SIGN_PKCS11_MODULE}"
                            "-DSIGN_PKCS11_KEY_FILE=${CORVANE_SIGN_KEY_OR_COMMAND_FILE}"
                            "-DSIGN_CERT=${CORVANE_SIGN_CERT}" "-DSIGN_PIN_FILE=${CORVANE_SIGN_PIN_FILE}")
    else()
      list(APPEND arguments "-DSIGN_COMMAND_FILE=${CORVANE_SIGN_KEY_OR_COMMAND_FILE}")
    endif()
  endif()
  set(${out} "${arguments}" PARENT_SCOPE)
endfunction()

set(CORVANE_RELEASE_STEPS "${CMAKE_CURRENT_LIST_DIR}/ReleaseSteps.cmake")

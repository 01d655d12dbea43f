# What happens to a program after its link, run as a script so that a step that fails
# takes the program with it: a half-finished program (unsigned, unstamped) must not
# stay where it would be taken for the real one. It runs through the setup's guard
# (SetupGuard.cmake), which takes the setup too (it would carry the old program or none).
#   cmake -DFILE=program [-DCOPY_FROM=file] [-DALIGN=pealign] -DPESTAMP=pestamp
#         [-DTIME=seconds] [-DSIGN_METHOD=pkcs12|pkcs11|command -DSIGN_TOOL=osslsigncode
#          -DSIGN_DESCRIPTION=.. -DSIGN_URL=.. -DSIGN_TIME=.. [-DSIGN_TIMESTAMP_URL=..]
#          pkcs12: -DSIGN_PKCS12=.. -DSIGN_PASSWORD_FILE=..
#          pkcs11: -DSIGN_PKCS11_MODULE=.. -DSIGN_PKCS11_KEY_FILE=file-of-the-uri -DSIGN_CERT=..
#                  -DSIGN_PIN_FILE=..
#          command: -DSIGN_COMMAND_FILE=file-of-the-command-line]
#         -P ReleaseSteps.cmake
# COPY_FROM: the program is a copy of that file (a publisher's own program); TIME:
# the time stamp to write (none: the program keeps its own).

function(step_failed tool result)
  if(NOT result EQUAL 0)
    file(REMOVE "${FILE}" "${FILE}.signed")
    get_filename_component(tool "${tool}" NAME)
    message(FATAL_ERROR "${tool} failed (${result}) on ${FILE}; the program is removed")
  endif()
endfunction()

function(step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  list(GET ARGN 0 tool)
  step_failed("${tool}" "${result}")
endfunction()

if(COPY_FROM)
  file(REMOVE "${FILE}")
  step("${CMAKE_COMMAND}" -E copy "${COPY_FROM}" "${FILE}")
endif()
if(ALIGN)
  step("${ALIGN}" "${FILE}")
endif()
if(NOT "${TIME}" STREQUAL "")
  step("${PESTAMP}" "${FILE}" "${TIME}")
endif()
if(SIGN_METHOD STREQUAL "command")
  # The publisher's command signs the file in place; what it needs of the signature's
  # contents it finds in the environment.
  set(ENV{CORVANE_SIGN_DESCRIPTION} "${SIGN_DESCRIPTION}")
  set(ENV{CORVANE_SIGN_URL} "${SIGN_URL}")
  set(ENV{CORVANE_SIGN_TIME} "${SIGN_TIME}")
  set(ENV{CORVANE_SIGN_TIMESTAMP_URL} "${SIGN_TIMESTAMP_URL}")
  file(READ "${SIGN_COMMAND_FILE}" SIGN_COMMAND)
  separate_arguments(command UNIX_COMMAND "${SIGN_COMMAND}")
  step(${command} "${FILE}")
  include("${CMAKE_CURRENT_LIST_DIR}/PeSignature.cmake")
  corvane_pe_signed("${FILE}" signed)
  if(NOT signed)
    file(REMOVE "${FILE}")
    message(FATAL_ERROR "The signing command (${SIGN_COMMAND}) ended well but left ${FILE} unsigned; "
                        "the program is removed")
  endif()
elseif(SIGN_METHOD)
  set(timestamp "")
  if(SIGN_TIMESTAMP_URL)
    set(timestamp -ts "${SIGN_TIMESTAMP_URL}")
  endif()
  # The password and the PIN stay in their files: the tool reads them from there. The
  # key's URI goes to the tool directly: its ";" would split step()'s list.
  set(common -h sha256 -n "${SIGN_DESCRIPTION}" -i "${SIGN_URL}" ${timestamp} -time "${SIGN_TIME}"
             -in "${FILE}" -out "${FILE}.signed")
  file(REMOVE "${FILE}.signed")
  if(SIGN_METHOD STREQUAL "pkcs11")
    file(READ "${SIGN_PKCS11_KEY_FILE}" key)
    execute_process(COMMAND "${SIGN_TOOL}" sign -pkcs11module "${SIGN_PKCS11_MODULE}" -certs "${SIGN_CERT}"
                            -key "${key}" -readpass "${SIGN_PIN_FILE}" ${common}
                    RESULT_VARIABLE result)
    step_failed("${SIGN_TOOL}" "${result}")
  else()
    step("${SIGN_TOOL}" sign -pkcs12 "${SIGN_PKCS12}" -readpass "${SIGN_PASSWORD_FILE}" ${common})
  endif()
  file(RENAME "${FILE}.signed" "${FILE}")
endif()
# The header checksum last, over the finished file.
step("${PESTAMP}" "${FILE}")

# What happens to a program after its link, run as a script so that a step that fails
# takes the program with it: a half-finished program (unsigned, unstamped) must not
# stay where it would be taken for the real one. It runs through the setup's guard
# (SetupGuard.cmake), which takes the setup too (it would carry the old program or none).
#   cmake -DFILE=program [-DCOPY_FROM=file] [-DALIGN=pealign] -DPESTAMP=pestamp
#         [-DTIME=seconds] [-DSIGN_TOOL=osslsigncode -DSIGN_PKCS12=.. -DSIGN_PASSWORD_FILE=..
#          -DSIGN_DESCRIPTION=.. -DSIGN_URL=.. -DSIGN_TIME=.. [-DSIGN_TIMESTAMP_URL=..]]
#         -P ReleaseSteps.cmake
# COPY_FROM: the program is a copy of that file (a publisher's own program); TIME:
# the time stamp to write (none: the program keeps its own).

function(step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    file(REMOVE "${FILE}" "${FILE}.signed")
    list(GET ARGN 0 tool)
    get_filename_component(tool "${tool}" NAME)
    message(FATAL_ERROR "${tool} failed (${result}) on ${FILE}; the program is removed")
  endif()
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
if(SIGN_TOOL)
  set(timestamp "")
  if(SIGN_TIMESTAMP_URL)
    set(timestamp -ts "${SIGN_TIMESTAMP_URL}")
  endif()
  file(REMOVE "${FILE}.signed")
  # The password stays in its file: the tool reads it from there.
  step("${SIGN_TOOL}" sign -pkcs12 "${SIGN_PKCS12}" -readpass "${SIGN_PASSWORD_FILE}" -h sha256
       -n "${SIGN_DESCRIPTION}" -i "${SIGN_URL}" ${timestamp} -time "${SIGN_TIME}"
       -in "${FILE}" -out "${FILE}.signed")
  file(RENAME "${FILE}.signed" "${FILE}")
endif()
# The header checksum last, over the finished file.
step("${PESTAMP}" "${FILE}")

# A publisher's payload folder (CORVANE_PAYLOAD_DIR), staged into the build tree with
# the same layout as the sample payload. The folder itself is only read: each file is
# copied as it is; with CORVANE_SIGN_PAYLOAD the programs are signed in their copies;
# a folder without Uninst.exe gets the project's own uninstaller, the one that knows
# this setup's uninstall command line (signed when signing is on). Sets payload_input
# and payload_own_uninstaller.
get_filename_component(publisher_dir "${CORVANE_PAYLOAD_DIR}" ABSOLUTE)
set(payload_input "${CMAKE_BINARY_DIR}/payload-input")
set(payload_own_uninstaller OFF)

foreach(module IN LISTS payload_modules)
  string(REPLACE "|" ";" fields "${module}")
  list(GET fields 2 file)
  set(from "${publisher_dir}/${file}")
  set(to "${payload_input}/${file}")
  if(NOT EXISTS "${from}")
    if(file STREQUAL "Uninst.exe")
      set(payload_own_uninstaller ON)
      add_custom_command(OUTPUT "${to}"
        COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:corvane_sample_uninstaller>" "${to}"
        DEPENDS corvane_sample_uninstaller VERBATIM)
      continue()
    endif()
    message(FATAL_ERROR "CORVANE_PAYLOAD_DIR lacks ${file} (${from})")
  endif()
  if(CORVANE_SIGN_PAYLOAD AND file MATCHES "\\.exe$")
    corvane_sign_arguments(signing)
    add_custom_command(OUTPUT "${to}"
      COMMAND "${CMAKE_COMMAND}" "-DFILE=${to}" "-DCOPY_FROM=${from}" "-DPESTAMP=${CORVANE_PESTAMP}"
              "-DSETUP=${CMAKE_BINARY_DIR}/Corvane_Setup.exe"
              ${signing} -P "${CORVANE_RELEASE_STEPS}"
      DEPENDS "${from}" "${CORVANE_RELEASE_SETTINGS}" "${CORVANE_SIGN_PKCS12}"
              "${CORVANE_SIGN_PASSWORD_FILE}" host_tools
      COMMENT "Signing a copy of the publisher's ${file}"
      VERBATIM)
  else()
    add_custom_command(OUTPUT "${to}" COMMAND ${CMAKE_COMMAND} -E copy "${from}" "${to}"
                       DEPENDS "${from}" "${CORVANE_RELEASE_SETTINGS}" VERBATIM)
  endif()
endforeach()

if(payload_own_uninstaller)
  message(STATUS "Payload: ${publisher_dir}, with the project's own Uninst.exe (the folder has none)")
else()
  message(STATUS "Payload: ${publisher_dir}, its own Uninst.exe packed as it is")
endif()

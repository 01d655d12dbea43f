# A publisher's payload folder (CORVANE_PAYLOAD_DIR), staged into the build tree with
# the same layout as the sample payload. The folder itself is only read: each file is
# copied as it is. With signing on, a program the publisher signed already is packed as
# given, an unsigned one is signed in its copy (CORVANE_SIGN_PAYLOAD, on by default) or,
# with that turned off, packed unsigned with a warning that names it. A folder without
# Uninst.exe gets the project's own uninstaller, the one that knows this setup's
# uninstall command line (signed when signing is on). Sets payload_input and
# payload_own_uninstaller.
#
# The folder is an input of every build: its listing is globbed with CONFIGURE_DEPENDS,
# so a file added or removed configures anew before the build goes on (an Uninst.exe
# added or removed switches the uninstaller, an unknown or missing file stops), and the
# programs are configure inputs too, so one signed or unsigned since is decided anew.
include(${PROJECT_SOURCE_DIR}/cmake/PeSignature.cmake)
get_filename_component(publisher_dir "${CORVANE_PAYLOAD_DIR}" ABSOLUTE)
set(payload_input "${CMAKE_BINARY_DIR}/payload-input")
set(payload_own_uninstaller OFF)

if(NOT IS_DIRECTORY "${publisher_dir}")
  message(FATAL_ERROR "CORVANE_PAYLOAD_DIR is not a folder (${publisher_dir})")
endif()

# The setup carries exactly its items: anything else in the folder would not be
# installed, and a product that needs it would ship broken, so it stops the build.
set(carried_files "")
foreach(module IN LISTS payload_modules)
  string(REPLACE "|" ";" fields "${module}")
  list(GET fields 2 file)
  list(APPEND carried_files "${file}")
endforeach()
file(GLOB_RECURSE folder_entries CONFIGURE_DEPENDS FOLLOW_SYMLINKS LIST_DIRECTORIES true
     RELATIVE "${publisher_dir}"
     "${publisher_dir}/*")
list(SORT folder_entries)
set(refused "")
foreach(entry IN LISTS folder_entries)
  if(entry IN_LIST carried_files)
    if(IS_DIRECTORY "${publisher_dir}/${entry}")
      list(APPEND refused "  ${entry}/: a folder where the setup takes a file")
    endif()
  elseif(entry STREQUAL "en" OR entry STREQUAL "ja")
    if(NOT IS_DIRECTORY "${publisher_dir}/${entry}")
      list(APPEND refused "  ${entry}: a file where the setup takes the folder of its ${entry} documents")
    endif()
  elseif(IS_DIRECTORY "${publisher_dir}/${entry}")
    list(APPEND refused "  ${entry}/: a folder the setup does not carry (only en/ and ja/)")
  else()
    list(APPEND refused "  ${entry}: not one of the files the setup carries, it would not be installed")
  endif()
endforeach()
if(refused)
  string(REPLACE ";" "\n" refused "${refused}")
  string(REPLACE ";" ", " carried_text "${carried_files}")
  message(FATAL_ERROR "CORVANE_PAYLOAD_DIR (${publisher_dir}) holds what the setup cannot carry:\n"
                      "${refused}\n"
                      "The setup installs exactly ${carried_text} (Uninst.exe may be left out); "
                      "remove these from the folder, or the product ships without them.")
endif()

set(unsigned_programs "")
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
  file(SIZE "${from}" from_size)
  if(from_size GREATER payload_file_max_bytes)
    math(EXPR from_mib "${from_size} / 1048576")
    message(FATAL_ERROR "CORVANE_PAYLOAD_DIR: ${file} is ${from_size} bytes (${from_mib} MiB); "
                        "the setup carries files of at most ${CORVANE_PAYLOAD_FILE_MAX_MIB} MiB "
                        "(${payload_file_max_bytes} bytes) each: it holds them in its own 32-bit "
                        "image (docs/payload.md, \"How large\")")
  endif()
  set(sign_copy OFF)
  if(file MATCHES "\\.exe$")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${from}")
    corvane_pe_signed("${from}" given_signed)
    if(CORVANE_SIGN AND given_signed)
      message(STATUS "Payload: ${file} is signed already and packed as given")
    elseif(CORVANE_SIGN AND CORVANE_SIGN_PAYLOAD)
      set(sign_copy ON)
    elseif(CORVANE_SIGN)
      list(APPEND unsigned_programs "${file}")
    endif()
  endif()
  if(sign_copy)
    corvane_sign_arguments(signing)
    add_custom_command(OUTPUT "${to}"
      COMMAND ${CORVANE_GUARDED} "${CMAKE_COMMAND}" "-DFILE=${to}" "-DCOPY_FROM=${from}"
              "-DPESTAMP=${CORVANE_PESTAMP}" ${signing} -P "${CORVANE_RELEASE_STEPS}"
      DEPENDS "${from}" "${CORVANE_RELEASE_SETTINGS}" ${CORVANE_SIGN_INPUTS} host_tools
      COMMENT "Signing a copy of the publisher's ${file}"
      VERBATIM)
  else()
    add_custom_command(OUTPUT "${to}" COMMAND ${CMAKE_COMMAND} -E copy "${from}" "${to}"
                       DEPENDS "${from}" "${CORVANE_RELEASE_SETTINGS}" VERBATIM)
  endif()
endforeach()

if(unsigned_programs)
  string(REPLACE ";" ", " unsigned_text "${unsigned_programs}")
  message(WARNING "The setup is signed but carries unsigned programs: ${unsigned_text} "
                  "(CORVANE_SIGN_PAYLOAD is OFF). Windows shows them as of an unknown publisher; "
                  "sign them before, or configure with -DCORVANE_SIGN_PAYLOAD=ON to sign their copies.")
endif()
if(payload_own_uninstaller)
  message(STATUS "Payload: ${publisher_dir}, with the project's own Uninst.exe (the folder has none)")
else()
  message(STATUS "Payload: ${publisher_dir}, its own Uninst.exe packed as it is")
endif()

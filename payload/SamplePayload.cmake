# The sample payload, made from this folder's data and the programs of src/product and
# src/uninstaller, staged with the layout of a publisher's payload folder. Sets
# payload_input.
set(payload_input "${CMAKE_BINARY_DIR}/payload-input")

find_program(CORVANE_CHMCMD chmcmd)
if(NOT CORVANE_CHMCMD)
  message(FATAL_ERROR "chmcmd (Debian package fp-utils) is needed to build the sample help files")
endif()

set(staged "")
macro(stage_file from to)
  add_custom_command(OUTPUT "${payload_input}/${to}"
    COMMAND ${CMAKE_COMMAND} -E copy "${from}" "${payload_input}/${to}"
    DEPENDS "${from}" ${ARGN}
    VERBATIM)
  list(APPEND staged "${payload_input}/${to}")
endmacro()

foreach(lang en ja)
  set(help_build "${CMAKE_CURRENT_BINARY_DIR}/help-${lang}")
  file(GLOB help_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/help/${lang}/*")
  add_custom_command(OUTPUT "${help_build}/Corvane.chm"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${help_build}"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${CMAKE_CURRENT_SOURCE_DIR}/help/${lang}" "${help_build}"
    COMMAND ${CMAKE_COMMAND} -E chdir "${help_build}" "${CORVANE_CHMCMD}" Corvane.hhp
    # The compiler writes the time of day it ran; the release time stands instead.
    COMMAND "${CORVANE_CHMSTAMP}" "${help_build}/Corvane.chm" ${CORVANE_SOURCE_DATE_EPOCH}
    DEPENDS ${help_sources} "${CORVANE_RELEASE_SETTINGS}" "${CORVANE_CHMSTAMP}" host_tools
    COMMENT "Compiling the ${lang} help file"
    VERBATIM)
  stage_file("${help_build}/Corvane.chm" "${lang}/Corvane.chm")
  stage_file("${CMAKE_CURRENT_SOURCE_DIR}/${lang}/Readme.rtf" "${lang}/Readme.rtf")
  stage_file("${CMAKE_CURRENT_SOURCE_DIR}/${lang}/License.rtf" "${lang}/License.rtf")
endforeach()
stage_file("${CMAKE_CURRENT_SOURCE_DIR}/Default.lng" "Default.lng")
stage_file("${CMAKE_CURRENT_SOURCE_DIR}/0411.lng" "0411.lng")
stage_file("$<TARGET_FILE:corvane_sample_product>" "Corvane.exe" corvane_sample_product)
stage_file("$<TARGET_FILE:corvane_sample_uninstaller>" "Uninst.exe" corvane_sample_uninstaller)

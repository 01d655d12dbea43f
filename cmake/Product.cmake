# Compiler and linker settings shared by the setup and everything it links, and
# what happens to a program after it is linked.
include(${CMAKE_CURRENT_LIST_DIR}/Release.cmake)

# Flags for code that goes into Corvane_Setup.exe and the sample product's programs.
add_library(corvane_flags INTERFACE)
target_compile_options(corvane_flags INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>
  -Wall -Wextra -ffunction-sections -fdata-sections
  # A setup is downloaded: small code, and no unwind tables for code that never unwinds.
  $<$<CONFIG:Release>:-Os> -fno-asynchronous-unwind-tables
  # No build machine's folders in the programs (__FILE__ of assertions, debug info).
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=;-ffile-prefix-map=${CMAKE_BINARY_DIR}/=>")
target_include_directories(corvane_flags INTERFACE ${PROJECT_SOURCE_DIR}/src)

# A PE32 GUI program for Windows 2000 on: static runtime, system DLLs only. After the
# link, in this order: the resource section is put on a page boundary of the file
# (PAGE_ALIGN_RESOURCES: the payload is then mapped from the file instead of copied
# into private memory), the release time stamp and the checksum are written, the
# program is signed when signing is on, and the checksum is made right again. A step
# that fails removes the program (ReleaseSteps.cmake), and the setup with it
# (SetupGuard.cmake).
#   corvane_windows_program(target [PAGE_ALIGN_RESOURCES])
function(corvane_windows_program target)
  cmake_parse_arguments(arg "PAGE_ALIGN_RESOURCES" "" "" ${ARGN})
  target_link_options(${target} PRIVATE
    -static -mwindows -Wl,--gc-sections
    -Wl,--major-subsystem-version,5 -Wl,--minor-subsystem-version,0
    -Wl,--major-os-version,5 -Wl,--minor-os-version,0
    -Wl,--dynamicbase -Wl,--nxcompat -Wl,--no-insert-timestamp
    $<$<CONFIG:Release>:-s>)
  add_dependencies(${target} host_tools)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${CORVANE_RELEASE_SETTINGS}")
  if(CORVANE_SIGN)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CORVANE_SIGN_INPUTS})
  endif()

  add_dependencies(${target} corvane_release_time)

  set(steps "-DFILE=$<TARGET_FILE:${target}>" "-DPESTAMP=${CORVANE_PESTAMP}"
            "-DTIME=${CORVANE_SOURCE_DATE_EPOCH}")
  if(arg_PAGE_ALIGN_RESOURCES)
    list(APPEND steps "-DALIGN=${CORVANE_PEALIGN}")
  endif()
  corvane_sign_arguments(signing)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CORVANE_GUARDED} "${CMAKE_COMMAND}" ${steps} ${signing} -P "${CORVANE_RELEASE_STEPS}"
    VERBATIM)
endfunction()

# Compiler and linker settings shared by the setup and everything it links.

# Flags for code that goes into Corvane_Setup.exe and the sample product's programs.
add_library(corvane_flags INTERFACE)
target_compile_options(corvane_flags INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>
  -Wall -Wextra -ffunction-sections -fdata-sections
  # A setup is downloaded: small code, and no unwind tables for code that never unwinds.
  $<$<CONFIG:Release>:-Os> -fno-asynchronous-unwind-tables)
target_include_directories(corvane_flags INTERFACE ${PROJECT_SOURCE_DIR}/src)

# A PE32 GUI program for Windows 2000 on: static runtime, system DLLs only.
function(corvane_windows_program target)
  target_link_options(${target} PRIVATE
    -static -mwindows -Wl,--gc-sections
    -Wl,--major-subsystem-version,5 -Wl,--minor-subsystem-version,0
    -Wl,--major-os-version,5 -Wl,--minor-os-version,0
    -Wl,--dynamicbase -Wl,--nxcompat
    $<$<CONFIG:Release>:-s>)
endfunction()

# The resource section (the payload) starts on a page boundary of the file, so
# that it can be mapped from the file instead of copied into private memory.
function(corvane_page_align_resources target)
  add_dependencies(${target} host_tools)
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND "${CORVANE_PEALIGN}" "$<TARGET_FILE:${target}>" VERBATIM)
endfunction()

# No stale Corvane_Setup.exe: a configure or a build step that stops half-way takes
# the tree's setup with it, so that a setup in the tree is always one of its current
# settings and inputs (a hurried publisher ships what is there). This file is the one
# place that removes it, in two roles:
#
# Included first by the top CMakeLists.txt, at every configure: the setup waits aside
# while configuring and is put back only once the whole configuration went through
# (its time is kept, so nothing relinks for it). What a failed configure left aside is
# dropped by the next one. It sets CORVANE_GUARDED, the start of a rule's COMMAND that
# runs the rest of it through the guard.
#
# As a script, at build time, around one step:
#   cmake -DSETUP=Corvane_Setup.exe -P SetupGuard.cmake -- COMMAND [ARGUMENTS...]
# runs COMMAND; when it fails, the setup is removed and the step fails too.
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.20)
  set(command "")
  set(after_dashes OFF)
  math(EXPR last "${CMAKE_ARGC} - 1")
  foreach(i RANGE ${last})
    if(after_dashes)
      list(APPEND command "${CMAKE_ARGV${i}}")
    elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
      set(after_dashes ON)
    endif()
  endforeach()
  if(NOT SETUP OR NOT command)
    message(FATAL_ERROR "usage: cmake -DSETUP=file -P SetupGuard.cmake -- COMMAND [ARGUMENTS...]")
  endif()
  execute_process(COMMAND ${command} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    file(REMOVE "${SETUP}")
    message(FATAL_ERROR "A step of the build failed (${result}): ${SETUP} is removed, it would not "
                        "be this build's")
  endif()
  return()
endif()

set(corvane_setup_file "${CMAKE_BINARY_DIR}/Corvane_Setup.exe")
set(corvane_setup_aside "${CMAKE_BINARY_DIR}/CMakeFiles/Corvane_Setup.exe.configuring")
file(REMOVE "${corvane_setup_aside}")
if(EXISTS "${corvane_setup_file}")
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/CMakeFiles")
  file(RENAME "${corvane_setup_file}" "${corvane_setup_aside}")
endif()

function(corvane_put_setup_back)
  if(EXISTS "${corvane_setup_aside}")
    file(RENAME "${corvane_setup_aside}" "${corvane_setup_file}")
  endif()
endfunction()
cmake_language(DEFER CALL corvane_put_setup_back) # at the end of the top folder

set(CORVANE_GUARDED "${CMAKE_COMMAND}" "-DSETUP=${corvane_setup_file}" -P "${CMAKE_CURRENT_LIST_FILE}" --)

# A configure that stops half-way must not leave the setup of an earlier configuration
# where it would be taken for this one's: the setup waits aside while configuring and
# is put back only once the whole configuration went through (its time is kept, so
# nothing relinks for it). What a failed configure left aside is dropped.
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

# Tests of Windows programs, each run under Wine on a fresh copy of a prefix template.
set(CORVANE_WINE_RUNNER "${PROJECT_SOURCE_DIR}/tests/harness/run-wine.sh")
set(CORVANE_PREFIX_TEMPLATES "${CMAKE_BINARY_DIR}/wine-templates")

foreach(arch win64 win32)
  add_test(NAME wine_prefix_${arch}
           COMMAND "${PROJECT_SOURCE_DIR}/scripts/make-prefix.sh"
                   "${CORVANE_PREFIX_TEMPLATES}/${arch}" ${arch})
  set_tests_properties(wine_prefix_${arch} PROPERTIES FIXTURES_SETUP wine_${arch} TIMEOUT 300)
endforeach()

# A manifest that asks for elevation, as the setup's and the uninstaller's do: Wine 8
# elevates every program, Wine 10 only those whose manifest asks.
set(CORVANE_ELEVATED_RC "${CMAKE_BINARY_DIR}/tests/elevated-manifest.rc")
file(CONFIGURE OUTPUT "${CORVANE_ELEVATED_RC}"
     CONTENT "1 24 \"${PROJECT_SOURCE_DIR}/tests/harness/elevated.manifest\"\n")

# A GoogleTest program for the target, statically linked; ELEVATED for a program whose
# tests need the elevated token the product's programs run with.
function(corvane_add_gtest target)
  cmake_parse_arguments(arg "ELEVATED" "" "SOURCES;LIBS" ${ARGN})
  if(arg_ELEVATED)
    list(APPEND arg_SOURCES "${CORVANE_ELEVATED_RC}")
  endif()
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LIBS} GTest::gmock GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_options(${target} PRIVATE -static)
  # GoogleTest's headers are most of a test file's compile time.
  target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h$<ANGLE-R>>"
                            "$<$<COMPILE_LANGUAGE:CXX>:<string$<ANGLE-R>>"
                            "$<$<COMPILE_LANGUAGE:CXX>:<vector$<ANGLE-R>>")
endfunction()

# corvane_add_wine_test(NAME name COMMAND program [args...]
#                       [ARCH win64|win32] [LANG en|ja] [DPI n] [UNPRIVILEGED] [TIMEOUT s]
#                       [ENVIRONMENT VAR=value...])
# `program` is a target name or a path.
function(corvane_add_wine_test)
  cmake_parse_arguments(arg "UNPRIVILEGED" "NAME;ARCH;LANG;DPI;TIMEOUT" "COMMAND;ENVIRONMENT;LABELS" ${ARGN})
  if(NOT arg_ARCH)
    set(arg_ARCH win64)
  endif()
  if(NOT arg_LANG)
    set(arg_LANG en)
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 180)
  endif()
  list(POP_FRONT arg_COMMAND program)
  if(TARGET ${program})
    set(program "$<TARGET_FILE:${program}>")
  endif()
  set(options --template "${CORVANE_PREFIX_TEMPLATES}/${arg_ARCH}" --lang ${arg_LANG})
  if(arg_UNPRIVILEGED)
    list(APPEND options --unprivileged)
  endif()
  if(arg_DPI)
    list(APPEND options --dpi ${arg_DPI})
  endif()
  add_test(NAME ${arg_NAME} COMMAND "${CORVANE_WINE_RUNNER}" ${options} -- "${program}" ${arg_COMMAND})
  set_tests_properties(${arg_NAME} PROPERTIES FIXTURES_REQUIRED wine_${arg_ARCH}
                                              TIMEOUT ${arg_TIMEOUT} LABELS "wine;${arg_LABELS}")
  if(arg_ENVIRONMENT)
    set_tests_properties(${arg_NAME} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
  endif()
endfunction()

# One ctest entry per GoogleTest suite (and language), so each suite gets its own
# fresh machine and the suites run in parallel.
#   corvane_add_wine_gtest(target SUITES a b [LANGS en ja] [ARCH ..] [UNPRIVILEGED]
#                          [ENVIRONMENT VAR=value...])
function(corvane_add_wine_gtest target)
  cmake_parse_arguments(arg "UNPRIVILEGED" "ARCH;TIMEOUT" "SUITES;LANGS;ENVIRONMENT" ${ARGN})
  if(NOT arg_LANGS)
    set(arg_LANGS en)
  endif()
  set(extra "")
  if(arg_UNPRIVILEGED)
    list(APPEND extra UNPRIVILEGED)
  endif()
  if(arg_ARCH)
    list(APPEND extra ARCH ${arg_ARCH})
  endif()
  if(arg_TIMEOUT)
    list(APPEND extra TIMEOUT ${arg_TIMEOUT})
  endif()
  if(arg_ENVIRONMENT)
    list(APPEND extra ENVIRONMENT ${arg_ENVIRONMENT})
  endif()
  foreach(lang IN LISTS arg_LANGS)
    foreach(suite IN LISTS arg_SUITES)
      corvane_add_wine_test(NAME ${target}.${suite}.${lang} LANG ${lang} ${extra}
                            COMMAND ${target} --gtest_filter=${suite}.*)
    endforeach()
  endforeach()
endfunction()

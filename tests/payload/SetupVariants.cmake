# Real setups whose payload lacks, empties or breaks the module at one position, each
# built like Corvane_Setup from a payload script of its own. A deleted resource cannot
# be made by editing a built setup under Wine, so each variant is linked anew.
#   kind|position|resource name
set(setup_variants
  "missing|1|CORVANE_EXE"
  "missing|4|DEFAULT_LNG"
  "empty|6|CORVANE_CHM"
  "corrupt|3|LICENSE_RTF"
  "corrupt|7|UNINST_EXE")
set(corrupt_stream "${CMAKE_CURRENT_SOURCE_DIR}/fixtures/corrupt.lzma")
set(empty_stream "${CMAKE_CURRENT_SOURCE_DIR}/fixtures/empty.bin")

set(variant_streams "")
foreach(entry IN LISTS CORVANE_PAYLOAD_MODULES)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 2 stream)
  list(APPEND variant_streams "${stream}")
endforeach()

set(variant_targets "")
foreach(variant IN LISTS setup_variants)
  string(REPLACE "|" ";" fields "${variant}")
  list(GET fields 0 kind)
  list(GET fields 1 position)
  list(GET fields 2 name)
  set(target payload_setup_${kind}_${position})
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc")
  if(kind STREQUAL "missing")
    corvane_payload_rc(OUTPUT "${rc}" OMIT ${name})
  elseif(kind STREQUAL "empty")
    corvane_payload_rc(OUTPUT "${rc}" REPLACE ${name} "${empty_stream}")
  else()
    corvane_payload_rc(OUTPUT "${rc}" REPLACE ${name} "${corrupt_stream}")
  endif()
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS
                              "${variant_streams};${corrupt_stream};${empty_stream}")
  add_executable(${target} WIN32 "${PROJECT_SOURCE_DIR}/src/startup/Main.cpp"
    $<TARGET_OBJECTS:corvane_res_strings> $<TARGET_OBJECTS:corvane_res_wizard> "${rc}")
  target_link_libraries(${target} PRIVATE
    corvane_startup corvane_state corvane_payload corvane_wizard corvane_install corvane_common)
  corvane_windows_program(${target})
  add_dependencies(${target} corvane_payload_streams)
  list(APPEND variant_targets ${target})
  set(variant_env_${target}
      "CORVANE_VARIANT_EXE=$<TARGET_FILE:${target}>" "CORVANE_VARIANT_KIND=${kind}"
      "CORVANE_VARIANT_POSITION=${position}")
endforeach()

corvane_add_gtest(payload_run_tests SOURCES RunTest.cpp TestFiles.cpp LIBS corvane_driver)
add_dependencies(payload_run_tests Corvane_Setup ${variant_targets})
set(run_env "CORVANE_PAYLOAD_INPUT_DIR=${CORVANE_PAYLOAD_INPUT_DIR}"
            "CORVANE_CORRUPT_STREAM=${corrupt_stream}"
            "CORVANE_SETUP_EXE=$<TARGET_FILE:Corvane_Setup>")
foreach(target IN LISTS variant_targets)
  corvane_add_wine_test(NAME payload_run_tests.${target}.en
                        COMMAND payload_run_tests --gtest_filter=ExtractionFailure.*
                        ENVIRONMENT ${run_env} ${variant_env_${target}})
endforeach()
# The Japanese interface: its message, and the Japanese variants of items 1 to 3.
corvane_add_wine_test(NAME payload_run_tests.payload_setup_missing_4.ja LANG ja
                      COMMAND payload_run_tests --gtest_filter=ExtractionFailure.*
                      ENVIRONMENT ${run_env} ${variant_env_payload_setup_missing_4})
corvane_add_wine_gtest(payload_run_tests SUITES LongTemp LANGS en ja ENVIRONMENT ${run_env})

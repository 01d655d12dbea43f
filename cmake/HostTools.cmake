# Build-time tools run on the build machine: they are built natively, by the
# host compilers, as a project of their own inside this build tree.
include(ExternalProject)

set(CORVANE_HOST_DIR "${CMAKE_BINARY_DIR}/host")
set(CORVANE_HOST_BIN "${CORVANE_HOST_DIR}/bin")

# Each tool's program, for the rules that run it.
set(CORVANE_LZMAPACK "${CORVANE_HOST_BIN}/lzmapack")
set(CORVANE_ARTGEN "${CORVANE_HOST_BIN}/artgen")
set(CORVANE_PEALIGN "${CORVANE_HOST_BIN}/pealign")
set(CORVANE_PESTAMP "${CORVANE_HOST_BIN}/pestamp")
set(CORVANE_CHMSTAMP "${CORVANE_HOST_BIN}/chmstamp")
set(CORVANE_DLGTEMPLATE "${CORVANE_HOST_BIN}/dlgtemplate")

# How a project of the build machine's is configured (the tools here, the native
# tests in tests/): its compilers, a release build, the LZMA SDK and these sources.
set(CORVANE_HOST_CMAKE_ARGS
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=cc -DCMAKE_CXX_COMPILER=c++
    -DCORVANE_LZMA_SDK_DIR=${CORVANE_LZMA_SDK_DIR} -DCORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR})

ExternalProject_Add(host_tools
  SOURCE_DIR "${PROJECT_SOURCE_DIR}/tools"
  BINARY_DIR "${CORVANE_HOST_DIR}"
  CMAKE_ARGS ${CORVANE_HOST_CMAKE_ARGS} -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${CORVANE_HOST_BIN}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${CORVANE_LZMAPACK} ${CORVANE_ARTGEN} ${CORVANE_PEALIGN} ${CORVANE_PESTAMP}
                   ${CORVANE_CHMSTAMP} ${CORVANE_DLGTEMPLATE})

# The LZMA SDK's C sources, compiled by the build: Debian 12's lzma-dev (SDK 9.22), or
# on Debian 13, which has no lzma-dev, the C folder of the 7zip source package that
# scripts/bootstrap.sh unpacks (SDK 25.x). Included by the product and by the host tools.
#   CORVANE_LZMA_SDK_DIR             the folder (a cache setting; found when not given)
#   CORVANE_LZMA_DECODER_SOURCES     what the decoder needs
#   CORVANE_LZMA_ENCODER_SOURCES     what the encoder needs (tools and test fixtures)
#   CORVANE_LZMA_DEFINITIONS         single-threaded build, under both releases' names
set(corvane_lzma_sdk_candidates /usr/include/lzma /var/cache/corvane/lzma-sdk)
set(corvane_lzma_sdk_default "")
foreach(candidate IN LISTS corvane_lzma_sdk_candidates)
  if(NOT corvane_lzma_sdk_default AND EXISTS "${candidate}/LzmaDec.c")
    set(corvane_lzma_sdk_default "${candidate}")
  endif()
endforeach()
set(CORVANE_LZMA_SDK_DIR "${corvane_lzma_sdk_default}" CACHE PATH
    "Folder holding the LZMA SDK C sources (LzmaDec.c, LzmaEnc.c, LzFind.c)")

if(NOT EXISTS "${CORVANE_LZMA_SDK_DIR}/LzmaDec.c")
  list(JOIN corvane_lzma_sdk_candidates " or " looked)
  message(FATAL_ERROR "No LzmaDec.c in CORVANE_LZMA_SDK_DIR='${CORVANE_LZMA_SDK_DIR}' "
                      "(looked in ${looked}): run scripts/bootstrap.sh as root, or set "
                      "CORVANE_LZMA_SDK_DIR to the LZMA SDK's C folder.")
endif()

set(CORVANE_LZMA_DECODER_SOURCES "${CORVANE_LZMA_SDK_DIR}/LzmaDec.c")
set(CORVANE_LZMA_ENCODER_SOURCES "${CORVANE_LZMA_SDK_DIR}/LzmaEnc.c" "${CORVANE_LZMA_SDK_DIR}/LzFind.c")
# Newer match finders pick their code by the processor (LzFindPrepare).
if(EXISTS "${CORVANE_LZMA_SDK_DIR}/CpuArch.c")
  list(APPEND CORVANE_LZMA_ENCODER_SOURCES "${CORVANE_LZMA_SDK_DIR}/CpuArch.c")
endif()
set(CORVANE_LZMA_DEFINITIONS _7ZIP_ST Z7_ST)

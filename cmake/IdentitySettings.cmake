# The identity a tree builds with: the table's defaults (Identity.cmake), of which a
# publisher may set the versions and the help address at configure:
#   -DCORVANE_VERSION_TAG=Ver.2.0.0   the display version (titles, install folder, uninstall key)
#   -DCORVANE_FILE_VERSION=2.0.0.1    the version blocks' file and product version
#   -DCORVANE_ASSEMBLY_VERSION=2.0.0.0  the manifests' own assemblyIdentity version
#   -DCORVANE_HELP_URL=https://...    the help, about and update addresses, and the signature's URL
# Writes generated/corvane_identity.h (the code and the resource scripts include it),
# generated/manifests/ (the manifests) and identity.env (KEY='value' lines for scripts).
include(${CMAKE_CURRENT_LIST_DIR}/Identity.cmake)

set(CORVANE_VERSION_TAG "${CORVANE_IDENTITY_VERSION_TAG}" CACHE STRING
    "Display version tag, as in \"${CORVANE_IDENTITY_PRODUCT_ID} ${CORVANE_IDENTITY_VERSION_TAG}\"")
set(CORVANE_FILE_VERSION "${CORVANE_IDENTITY_FILE_VERSION}" CACHE STRING
    "File and product version of the version blocks (four numbers a.b.c.d)")
set(CORVANE_ASSEMBLY_VERSION "${CORVANE_IDENTITY_ASSEMBLY_VERSION}" CACHE STRING
    "The manifests' assemblyIdentity version (four numbers a.b.c.d)")
set(CORVANE_HELP_URL "${CORVANE_IDENTITY_HELP_URL}" CACHE STRING
    "The product's help address: uninstall entry links and the signature's URL")

# The tag is part of a folder name (CorvaneVer.1.0.0), a registry key name and a
# quoted command-line field: letters, digits, '.', '-' and '_' only, not ending in a
# dot (the file system drops it), and short enough for the title buffers.
string(LENGTH "${CORVANE_VERSION_TAG}" tag_length)
if(NOT CORVANE_VERSION_TAG MATCHES "^[A-Za-z0-9._-]*[A-Za-z0-9_-]$" OR tag_length GREATER 31)
  message(FATAL_ERROR "CORVANE_VERSION_TAG='${CORVANE_VERSION_TAG}' cannot name the install folder "
                      "and the uninstall key: use 1 to 31 letters, digits, '.', '-' or '_', "
                      "not ending in '.' (like Ver.1.0.0)")
endif()
foreach(setting CORVANE_FILE_VERSION CORVANE_ASSEMBLY_VERSION)
  set(value "${${setting}}")
  set(valid OFF)
  if(value MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    set(valid ON)
    foreach(part 1 2 3 4)
      string(LENGTH "${CMAKE_MATCH_${part}}" digits)
      if(digits GREATER 5 OR CMAKE_MATCH_${part} GREATER 65535)
        set(valid OFF)
      endif()
    endforeach()
  endif()
  if(NOT valid)
    message(FATAL_ERROR "${setting}='${value}' is not a version of four numbers from 0 to 65535 "
                        "joined by dots (like 1.0.0.2)")
  endif()
endforeach()
string(LENGTH "${CORVANE_HELP_URL}" url_length)
if(NOT CORVANE_HELP_URL MATCHES "^https?://[A-Za-z0-9._~:/?#@!$&()*+,;=%-]+$" OR url_length GREATER 200)
  message(FATAL_ERROR "CORVANE_HELP_URL='${CORVANE_HELP_URL}' is not an http or https address of "
                      "at most 200 characters without quotes, blanks or backslashes")
endif()

set(CORVANE_MAKER "${CORVANE_IDENTITY_MAKER}")
set(CORVANE_MAKER_SHORT "${CORVANE_IDENTITY_MAKER_SHORT}")
set(CORVANE_PRODUCT_ID "${CORVANE_IDENTITY_PRODUCT_ID}")
string(REPLACE "." ", " CORVANE_FILE_VERSION_COMMAS "${CORVANE_FILE_VERSION}")
string(REPLACE "." ";" parts "${CORVANE_FILE_VERSION}")
list(GET parts 0 v0)
list(GET parts 1 v1)
list(GET parts 2 v2)
list(GET parts 3 v3)
# The fixed part's two words, as a program reads them (VS_FIXEDFILEINFO).
math(EXPR CORVANE_FILE_VERSION_MS "(${v0} << 16) | ${v1}" OUTPUT_FORMAT HEXADECIMAL)
math(EXPR CORVANE_FILE_VERSION_LS "(${v2} << 16) | ${v3}" OUTPUT_FORMAT HEXADECIMAL)

# The uninstall entry's key name, composed here only: the programs and the scripts take it
# from what is generated below.
set(CORVANE_UNINSTALL_KEY "${CORVANE_MAKER}_${CORVANE_PRODUCT_ID}${CORVANE_VERSION_TAG}")
# Where the programs' uninstall entries are, as `wine reg` names it, for the scripts.
set(CORVANE_UNINSTALL_LIST [=[HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall]=])

set(CORVANE_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
file(CONFIGURE OUTPUT "${CORVANE_GENERATED_DIR}/corvane_identity.h" CONTENT [=[
// Generated from cmake/Identity.cmake (and the tree's -D settings): the product's identity.
#pragma once

#define CORVANE_MAKER "@CORVANE_MAKER@"
#define CORVANE_MAKER_SHORT "@CORVANE_MAKER_SHORT@"
#define CORVANE_PRODUCT_ID "@CORVANE_PRODUCT_ID@"
#define CORVANE_VERSION_TAG "@CORVANE_VERSION_TAG@"
#define CORVANE_FILE_VERSION "@CORVANE_FILE_VERSION@"
#define CORVANE_FILE_VERSION_COMMAS @CORVANE_FILE_VERSION_COMMAS@
#define CORVANE_FILE_VERSION_MS @CORVANE_FILE_VERSION_MS@u
#define CORVANE_FILE_VERSION_LS @CORVANE_FILE_VERSION_LS@u
#define CORVANE_ASSEMBLY_VERSION "@CORVANE_ASSEMBLY_VERSION@"
#define CORVANE_HELP_URL "@CORVANE_HELP_URL@"
// The version blocks' texts, whole (a resource script joins no strings).
#define CORVANE_COPYRIGHT "Copyright (C) @CORVANE_MAKER@"
#define CORVANE_SETUP_DESCRIPTION "@CORVANE_PRODUCT_ID@ Setup Application"
#define CORVANE_UNINSTALLER_DESCRIPTION "@CORVANE_PRODUCT_ID@ Uninstaller"

#define CORVANE_MAKER_W L"@CORVANE_MAKER@"
#define CORVANE_MAKER_SHORT_W L"@CORVANE_MAKER_SHORT@"
#define CORVANE_PRODUCT_ID_W L"@CORVANE_PRODUCT_ID@"
#define CORVANE_VERSION_TAG_W L"@CORVANE_VERSION_TAG@"
#define CORVANE_HELP_URL_W L"@CORVANE_HELP_URL@"
#define CORVANE_FILE_VERSION_W L"@CORVANE_FILE_VERSION@"
#define CORVANE_UNINSTALL_KEY_W L"@CORVANE_UNINSTALL_KEY@"
]=] @ONLY)
# Validated above: no value holds a quote, so single quotes are safe for a shell.
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/identity.env" CONTENT [=[
CORVANE_MAKER='@CORVANE_MAKER@'
CORVANE_MAKER_SHORT='@CORVANE_MAKER_SHORT@'
CORVANE_PRODUCT_ID='@CORVANE_PRODUCT_ID@'
CORVANE_VERSION_TAG='@CORVANE_VERSION_TAG@'
CORVANE_FILE_VERSION='@CORVANE_FILE_VERSION@'
CORVANE_ASSEMBLY_VERSION='@CORVANE_ASSEMBLY_VERSION@'
CORVANE_HELP_URL='@CORVANE_HELP_URL@'
CORVANE_UNINSTALL_KEY='@CORVANE_UNINSTALL_KEY@'
CORVANE_UNINSTALL_LIST='@CORVANE_UNINSTALL_LIST@'
CORVANE_UNINSTALL_ENTRY='@CORVANE_UNINSTALL_LIST@\@CORVANE_UNINSTALL_KEY@'
]=] @ONLY)

# The manifests carry the identity too; each is generated beside nothing else of its
# name, so the resource compiler finds exactly this one.
configure_file("${PROJECT_SOURCE_DIR}/res/setup.manifest.in"
               "${CORVANE_GENERATED_DIR}/manifests/setup/setup.manifest" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/src/uninstaller/uninst.manifest.in"
               "${CORVANE_GENERATED_DIR}/manifests/uninstaller/uninst.manifest" @ONLY)

include_directories("${CORVANE_GENERATED_DIR}")
message(STATUS "Identity: ${CORVANE_MAKER} ${CORVANE_PRODUCT_ID} ${CORVANE_VERSION_TAG}, "
               "version ${CORVANE_FILE_VERSION}, assembly ${CORVANE_ASSEMBLY_VERSION}, ${CORVANE_HELP_URL}")

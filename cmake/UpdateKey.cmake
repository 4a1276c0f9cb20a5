# The public key the browser and the updater check update files against.
#
# A publisher gives the base64 line of their minisign public key:
#   cmake -DLZ_UPDATE_PUBLIC_KEY=RWQ... (the second line of their .pub file)
# Without one, a development key pair is made once in the build folder
# (update-keys/lzup.pub and lzup.key, no password) so a build and
# scripts/publish-update work out of the box. The secret key never leaves the
# build folder and is never committed.
set(LZ_UPDATE_PUBLIC_KEY "" CACHE STRING "Base64 line of the minisign public key that update files must be signed with")

set(lz_key_dir "${CMAKE_BINARY_DIR}/update-keys")
if(LZ_UPDATE_PUBLIC_KEY STREQUAL "")
  if(NOT EXISTS "${lz_key_dir}/lzup.pub" OR NOT EXISTS "${lz_key_dir}/lzup.key")
    find_program(LZ_MINISIGN minisign)
    if(NOT LZ_MINISIGN)
      message(FATAL_ERROR "minisign is needed to make the development update key (scripts/install-deps installs it), "
                          "or give -DLZ_UPDATE_PUBLIC_KEY=<base64 public key>")
    endif()
    file(MAKE_DIRECTORY "${lz_key_dir}")
    # -W: no password, so no prompt can block a build.
    execute_process(
      COMMAND "${LZ_MINISIGN}" -G -f -W -p "${lz_key_dir}/lzup.pub" -s "${lz_key_dir}/lzup.key"
      RESULT_VARIABLE lz_key_result OUTPUT_QUIET ERROR_VARIABLE lz_key_error)
    if(NOT lz_key_result EQUAL 0)
      message(FATAL_ERROR "Could not make the development update key: ${lz_key_error}")
    endif()
    message(STATUS "Made a development update key pair in ${lz_key_dir}")
  endif()
  file(STRINGS "${lz_key_dir}/lzup.pub" lz_pub_lines)
  list(GET lz_pub_lines 1 lz_update_key)
else()
  set(lz_update_key "${LZ_UPDATE_PUBLIC_KEY}")
endif()
string(STRIP "${lz_update_key}" lz_update_key)
if(NOT lz_update_key MATCHES "^[A-Za-z0-9+/]+=*$")
  message(FATAL_ERROR "LZ_UPDATE_PUBLIC_KEY is not the base64 line of a minisign public key: ${lz_update_key}")
endif()

# The key in use, for scripts/publish-update to check its signatures against.
file(WRITE "${lz_key_dir}/built-in.pub" "untrusted comment: the update key built into this build\n${lz_update_key}\n")

# Only the files that include UpdateKey.h rebuild when the key changes.
set(lz_key_header "${CMAKE_BINARY_DIR}/generated/UpdateKey.h")
set(lz_key_text "// Made by cmake/UpdateKey.cmake; do not edit.\n#pragma once\n\n// The minisign public key that update files must be signed with.\ninline constexpr char kUpdatePublicKey[] = \"${lz_update_key}\";\n")
if(EXISTS "${lz_key_header}")
  file(READ "${lz_key_header}" lz_key_old)
endif()
if(NOT lz_key_old STREQUAL lz_key_text)
  file(WRITE "${lz_key_header}" "${lz_key_text}")
endif()
add_library(lzupdatekey INTERFACE)
target_include_directories(lzupdatekey INTERFACE "${CMAKE_BINARY_DIR}/generated")

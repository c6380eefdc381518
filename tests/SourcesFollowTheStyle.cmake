# Fails when a C++ source of the tree differs from what .clang-format makes of it, naming the files;
# `clang-format -i FILE` mends one.
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h")
set(unformatted)
foreach(source ${sources})
  if(source MATCHES "^(build[^/]*|\\.[^/]*)/")
    continue()
  endif()
  execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror "${SOURCE_DIR}/${source}"
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    list(APPEND unformatted ${source})
  endif()
endforeach()
if(unformatted)
  list(JOIN unformatted "\n  " list)
  message(FATAL_ERROR "Sources that do not follow .clang-format (clang-format -i mends them):\n  ${list}")
endif()

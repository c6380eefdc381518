# Installs the build into a scratch prefix, checks what landed where, and runs the installed batch
# runner from there, its chart program included.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()

set(expected ${BINDIR}/gentrans-cli ${MANDIR}/man1/gentrans-cli.1.gz
             ${DOCDIR}/README.md ${DOCDIR}/user-guide.md ${DOCDIR}/developer-guide.md ${DOCDIR}/copyright
             ${DATADIR}/bash-completion/completions/gentrans-cli)
set(unexpected ${BINDIR}/gentrans-plot)
if(HAS_UI)
  list(APPEND expected ${BINDIR}/gentrans ${LIBEXECDIR}/gentrans/gentrans-plot ${MANDIR}/man1/gentrans.1.gz
                       ${DATADIR}/applications/gentrans.desktop ${DATADIR}/icons/hicolor/scalable/apps/gentrans.svg)
else()
  list(APPEND unexpected ${BINDIR}/gentrans ${LIBEXECDIR}/gentrans/gentrans-plot ${MANDIR}/man1/gentrans.1.gz)
endif()
foreach(file ${expected})
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
foreach(file ${unexpected})
  if(EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "installed but should not be: ${file}")
  endif()
endforeach()

execute_process(COMMAND "${PREFIX}/${BINDIR}/gentrans-cli" --help RESULT_VARIABLE status OUTPUT_VARIABLE help)
if(NOT status EQUAL 0 OR NOT help MATCHES "Usage: gentrans-cli")
  message(FATAL_ERROR "installed gentrans-cli --help failed: ${status}")
endif()
if(HAS_UI)
  execute_process(COMMAND "${PREFIX}/${BINDIR}/gentrans-cli" --duration 0.01 --plot "${PREFIX}/chart.png" --columns U
                  RESULT_VARIABLE status ERROR_VARIABLE messages)
  if(NOT status EQUAL 0 OR NOT EXISTS "${PREFIX}/chart.png")
    message(FATAL_ERROR "installed gentrans-cli --plot failed (${status}): ${messages}")
  endif()
endif()
file(REMOVE_RECURSE "${PREFIX}")

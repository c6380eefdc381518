# Renders PAGE with groff's warnings on; any warning fails.
execute_process(COMMAND groff -man -Tutf8 -ww -z "${PAGE}" RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR warnings)
  message(FATAL_ERROR "${PAGE}: ${status} ${warnings}")
endif()

# Runs the tour once in a window of WIDTH x HEIGHT under Xvfb, with its own data
# directory, then checks the pictures it wrote into OUT.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/data)
execute_process(
  COMMAND xvfb-run -a -s "-screen 0 ${WIDTH}x${HEIGHT}x24"
    ${TORVANE} --ui-tour --size=${WIDTH}x${HEIGHT}
    --data-dir=${OUT}/data --ui-tour-out=${OUT}/pictures
  RESULT_VARIABLE tour_rc
  TIMEOUT 150)
if(NOT tour_rc EQUAL 0)
  message(FATAL_ERROR "the tour ended with ${tour_rc}")
endif()
execute_process(
  COMMAND ${CHECK} --dir=${OUT}/pictures --size=${WIDTH}x${HEIGHT}
  RESULT_VARIABLE check_rc)
if(NOT check_rc EQUAL 0)
  message(FATAL_ERROR "the tour's pictures failed the check")
endif()

# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE): the packages carry the time of
# the sources' last commit as the time of every file in them, unless SOURCE_DATE_EPOCH
# names another, so that the same commit makes the same packages, bit for bit.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_program(KELVOR_GIT git)
  if(KELVOR_GIT)
    execute_process(COMMAND ${KELVOR_GIT} -C ${CPACK_KELVOR_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
  else()
    message(WARNING "No git commit to take the packages' time from: set SOURCE_DATE_EPOCH "
                    "for packages that the same sources make again bit for bit")
  endif()
endif()

# The Windows code-page tests under an OEM code page that wine takes from a locale
# (cmake/install_and_interpreter_tests.cmake registers both steps):
#   -DLOCALE=ja_JP -DLOCALE_DIR=dir -DLOCALEDEF=path
#       builds the locale, as UTF-8, into dir from the sources of Debian's locales package
#   -DLOCALE=ja_JP -DLOCALE_DIR=dir -DCODE_PAGE=932 -DTESTS=kelvor_tests.exe -DEMULATOR=wine
#       runs the CodePage tests under that locale; they fail if it gives another code page
# Without localedef or the locale's sources, or without the locale built, it prints
# "skipped: " and why, which ctest reports as the test skipped.

set(locale_path ${LOCALE_DIR}/${LOCALE}.UTF-8)
set(sources /usr/share/i18n)

if(NOT DEFINED TESTS)
  if(NOT EXISTS "${LOCALEDEF}")
    message("skipped: localedef was not found")
    return()
  endif()
  if(NOT EXISTS ${sources}/locales/${LOCALE} OR NOT EXISTS ${sources}/charmaps/UTF-8.gz)
    message("skipped: ${sources} holds no ${LOCALE} locale or no UTF-8 character map "
            "(Debian's locales package)")
    return()
  endif()
  file(REMOVE_RECURSE ${locale_path})
  file(MAKE_DIRECTORY ${LOCALE_DIR})
  execute_process(COMMAND ${LOCALEDEF} -i ${LOCALE} -f UTF-8 ${locale_path} RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT EXISTS ${locale_path}/LC_CTYPE)
    message(FATAL_ERROR "localedef could not build ${locale_path} (status ${status})")
  endif()
  return()
endif()

if(NOT EXISTS ${locale_path}/LC_CTYPE)
  message("skipped: the ${LOCALE} locale was not built (see the test locale_${LOCALE})")
  return()
endif()
set(ENV{LOCPATH} ${LOCALE_DIR})
set(ENV{LANG} ${LOCALE}.UTF-8)
set(ENV{LC_ALL} ${LOCALE}.UTF-8)
set(ENV{KELVOR_OEM_CODE_PAGE} ${CODE_PAGE})
execute_process(COMMAND ${EMULATOR} ${TESTS} --gtest_filter=CodePage.* RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the CodePage tests failed under ${LOCALE}.UTF-8 (status ${status})")
endif()

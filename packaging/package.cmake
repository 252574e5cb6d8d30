# Packages made by cpack: a Debian package on Linux, a zip of kelvor.exe, its readme and
# the licence for Windows, and one of KELVOR.COM, its readme and the licence for DOS.
set(CPACK_PACKAGE_NAME kelvor)
set(CPACK_PACKAGE_VENDOR "The kelvor developers")
set(CPACK_PACKAGE_CONTACT "The kelvor developers <kelvor@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The lines of the Debian package's long description hold at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Given a scene name, kelvor reads a 3ds animation (.vue) for its first and last\n"
    "frame and writes a DOS batch file holding one copy of a template per frame,\n"
    "with the scene name and the zero-padded frame number filled in.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
set(CPACK_KELVOR_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/reproducible.cmake)

if(KELVOR_DOS)
  # The folder KELVOR at the top, as DOS names it: unzipped, KELVOR\KELVOR.COM.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME dos)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_STRIP_FILES OFF)  # a .COM file holds its bytes alone
elseif(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)

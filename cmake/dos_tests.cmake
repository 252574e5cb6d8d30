# The DOS program's tests, from a native build: kelvor.com is built by a build of its own
# (the dos preset's toolchain, in <build>/dos), and its tables of cases run in DOSBox,
# many runs to a session (tests/run_program_dosbox.cpp). The unit tests run again here, on
# this host, with the DOS build's sizes (host_limits.h), so that their lines fall across the
# ends of DOS's reads. Tests that cannot run say they are skipped, and why.

find_program(KELVOR_DOSBOX dosbox)
find_program(KELVOR_TIMEOUT timeout REQUIRED)
set(KELVOR_DOS_SIZES ${PROJECT_SOURCE_DIR}/src/common/hosts/dos)

# The unit tests with DOS's sizes: the program's sources and its unit tests built for this
# host again, with the DOS sizes on the include path first.
add_library(kelvor_core_dos_sizes STATIC ${KELVOR_CORE_SOURCES} src/common/messages.cpp)
target_compile_features(kelvor_core_dos_sizes PUBLIC cxx_std_20)
target_include_directories(kelvor_core_dos_sizes PUBLIC src ${KELVOR_DOS_SIZES})
target_link_libraries(kelvor_core_dos_sizes PUBLIC kelvor_warnings)
add_executable(kelvor_unit_tests_dos_sizes ${KELVOR_UNIT_TEST_SOURCES}
  tests/run_program.cpp ${program_runner} tests/test_files.cpp)
target_include_directories(kelvor_unit_tests_dos_sizes PRIVATE tests)
target_compile_definitions(kelvor_unit_tests_dos_sizes PRIVATE
  KELVOR_PROGRAM="$<TARGET_FILE:kelvor>" KELVOR_EXAMPLES="${PROJECT_SOURCE_DIR}/examples")
target_link_libraries(kelvor_unit_tests_dos_sizes PRIVATE kelvor_core_dos_sizes GTest::gtest_main)
gtest_discover_tests(kelvor_unit_tests_dos_sizes TEST_PREFIX dos_sizes. DISCOVERY_TIMEOUT 30
                     PROPERTIES TIMEOUT 60 LABELS dos)

# Can this machine's compiler make 16-bit code, with the 32-bit C headers (g++-multilib)?
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-m16 -ffreestanding")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)  # compiled only: nothing to link with here
check_cxx_source_compiles("#include <cstdint>\n#include <string_view>\nint main() { return 0; }"
                          KELVOR_CAN_BUILD_DOS)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_TRY_COMPILE_TARGET_TYPE)

if(NOT KELVOR_CAN_BUILD_DOS OR NOT KELVOR_DOSBOX)
  if(NOT KELVOR_CAN_BUILD_DOS)
    set(reason "the compiler cannot build for DOS (apt-get install g++-multilib)")
  else()
    set(reason "DOSBox is not installed (apt-get install dosbox)")
  endif()
  add_test(NAME dos_program COMMAND ${CMAKE_COMMAND} -E echo "skipped: ${reason}")
  set_tests_properties(dos_program PROPERTIES
                       SKIP_REGULAR_EXPRESSION "skipped: " LABELS "dos;dosbox")
  return()
endif()

include(ExternalProject)
ExternalProject_Add(kelvor_dos
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/dos
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/dos.cmake
             -DCMAKE_BUILD_TYPE=MinSizeRel
             -DBUILD_TESTING=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/dos/kelvor.com ${CMAKE_BINARY_DIR}/dos/runcase.com)

add_executable(kelvor_dos_tests tests/end_to_end_test.cpp tests/dos_test.cpp tests/run_table.cpp
  tests/test_files.cpp tests/run_program_dosbox.cpp)
target_include_directories(kelvor_dos_tests PRIVATE src ${KELVOR_DOS_SIZES} tests)
target_compile_features(kelvor_dos_tests PRIVATE cxx_std_20)
target_compile_definitions(kelvor_dos_tests PRIVATE KELVOR_TEST_DOS
  KELVOR_PROGRAM="${CMAKE_BINARY_DIR}/dos/kelvor.com"
  KELVOR_RUNCASE="${CMAKE_BINARY_DIR}/dos/runcase.com"
  KELVOR_DOSBOX="${KELVOR_DOSBOX}" KELVOR_TIMEOUT="${KELVOR_TIMEOUT}"
  KELVOR_EXAMPLES="${PROJECT_SOURCE_DIR}/examples")
target_link_libraries(kelvor_dos_tests PRIVATE kelvor_warnings GTest::gtest_main)
add_dependencies(kelvor_dos_tests kelvor_dos)
gtest_discover_tests(kelvor_dos_tests TEST_PREFIX dos. DISCOVERY_TIMEOUT 30
                     PROPERTIES TIMEOUT 300 LABELS "dos;dosbox")

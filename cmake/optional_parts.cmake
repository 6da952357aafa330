# Decides whether the test suite and the benchmarks are built: with
# VORNA_TESTS / VORNA_BENCH at AUTO they are built when their libraries are
# installed, and otherwise left out with a one-line notice; at ON a missing
# library is an error; at OFF they are not looked for.
#
# Sets vorna_build_tests and vorna_build_bench, and for the tests the
# imported targets GTest::gtest, GTest::gmock and PkgConfig::VTERM.

set(vorna_build_tests OFF)
if(VORNA_TESTS STREQUAL "AUTO")
  find_package(GTest QUIET)
  pkg_check_modules(VTERM QUIET IMPORTED_TARGET vterm)
  if(GTest_FOUND AND TARGET GTest::gmock AND VTERM_FOUND)
    set(vorna_build_tests ON)
  else()
    message(NOTICE "Vorna: GoogleTest, GoogleMock or libvterm not found; the tests are not built (make test installs them)")
  endif()
elseif(VORNA_TESTS)
  find_package(GTest REQUIRED)
  pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
  set(vorna_build_tests ON)
endif()

set(vorna_build_bench OFF)
if(VORNA_BENCH STREQUAL "AUTO")
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    set(vorna_build_bench ON)
  else()
    message(NOTICE "Vorna: Google Benchmark not found; the benchmarks are not built (make bench installs it)")
  endif()
elseif(VORNA_BENCH)
  find_package(benchmark REQUIRED)
  set(vorna_build_bench ON)
endif()

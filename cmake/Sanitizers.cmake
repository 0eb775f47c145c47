# Two instrumented builds, each in a build folder of its own:
#
#   -DVELTRANO_SANITIZE=ON   AddressSanitizer and UndefinedBehaviorSanitizer
#                            for everything (g++ or clang++); the test suite
#                            must pass under it (build-asan/).
#   -DVELTRANO_FUZZ=ON       the libFuzzer targets of fuzz/ (clang++ only):
#                            the code under test with coverage, address and
#                            undefined-behaviour checks (build-fuzz/,
#                            scripts/fuzz.sh).
#
# Undefined behaviour stops the program in both, so a test or a fuzz run
# cannot pass over it.
option(VELTRANO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VELTRANO_FUZZ "Build the libFuzzer targets of fuzz/ (needs clang++)" OFF)

set(VELTRANO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                             -fno-omit-frame-pointer)
if(VELTRANO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELTRANO_FUZZ needs clang++ (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link ${VELTRANO_SANITIZER_FLAGS})
  add_link_options(${VELTRANO_SANITIZER_FLAGS})
elseif(VELTRANO_SANITIZE)
  add_compile_options(${VELTRANO_SANITIZER_FLAGS})
  add_link_options(${VELTRANO_SANITIZER_FLAGS})
endif()

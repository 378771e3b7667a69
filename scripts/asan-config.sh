# Sourced by scripts/sanitize.sh, fuzz-replay.sh and fuzz.sh: configures build-asan/, a clang-16
# build with AddressSanitizer and UndefinedBehaviorSanitizer (any undefined behaviour ends the
# run) and libFuzzer's coverage, shared by the unit tests and the fuzz targets.
# libstdc++ 12 offers <expected> only when __cpp_concepts reads 202002L, which clang 16 does not
# announce yet, though it supports what the header needs.
asan_build=build-asan
asan_flags="-U__cpp_concepts -D__cpp_concepts=202002L -g -O1 -fno-omit-frame-pointer"
asan_flags+=" -fsanitize=address,undefined -fno-sanitize-recover=undefined"
asan_flags+=" -fsanitize=fuzzer-no-link"
cmake -G Ninja -S . -B "$asan_build" -DCMAKE_BUILD_TYPE=Sanitize \
  -DCMAKE_CXX_COMPILER=clang++-16 -DKORVALEN_TESTS=ON -DKORVALEN_BENCH=OFF -DKORVALEN_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="$asan_flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

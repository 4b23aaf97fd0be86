#!/usr/bin/env bash
# The pixel effects cross-compiled for arm64 and their test run under
# qemu-user: the portable forms, the only ones an ARM processor builds, give
# the bytes the fade written out by hand gives, and the arm64 binary says its
# fast path is the portable one.
#   arm64_pixels.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir="$1" build_dir="$2"
cmake -S "$source_dir/tests/arm64" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$source_dir/tools/aarch64-linux-gnu.cmake" >"$build_dir.log" 2>&1 ||
  { cat "$build_dir.log"; exit 1; }
cmake --build "$build_dir" -j"$(nproc)" --target test_pixels
file "$build_dir/test_pixels" | grep -q "ARM aarch64" || { file "$build_dir/test_pixels"; exit 1; }
(cd "$build_dir" && ctest --output-on-failure)
said=$(qemu-aarch64 -L /usr/aarch64-linux-gnu "$build_dir/test_pixels")
grep -q "fast path here: portable" <<<"$said" ||
  { echo "the arm64 build did not take the portable path"; exit 1; }
echo "arm64: the pixel effects' test passed on the portable path"

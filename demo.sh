#!/bin/sh
# Builds the keyboard demo, without the tests, and starts it in this terminal.
set -e
cd "$(dirname "$0")"
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DEVENT_BUILD_TESTS=OFF >/dev/null
cmake --build build/demo --target keydemo -j 4 >/dev/null
exec build/demo/demo/keydemo

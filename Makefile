# KOVRAT: the two commands are `make run` (build and start the game) and `make test` (build and run the tests).
BUILD_DIR ?= build/debug
CLANG_DIR ?= build/clang
RELEASE_DIR ?= build/release
BUILD_TYPE ?= Debug
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=
ARGS ?=

FUZZ_SECONDS ?= 300
BENCH_TICKS ?= 3600

# bash with pipefail: `make run` filters the build's output and must still fail when the build fails.
SHELL := /bin/bash
.SHELLFLAGS := -o pipefail -c

# The build tool's lines that say nothing happened: `make run` with nothing to rebuild starts the game quietly.
QUIET_BUILD := sed -u -e '/Re-checking globbed directories/d' -e '/^ninja: no work to do/d'

.PHONY: deps configure build run server test clang-configure test-clang bench bench-count fuzz-build fuzz-smoke fuzz clean

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKOVRAT_WERROR=ON $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: deps
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVRAT_BUILD_TESTS=OFF \
		-DKOVRAT_BUILD_BENCH=OFF $(CMAKE_ARGS) >/dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS) --target kovrat | $(QUIET_BUILD)
	@$(RELEASE_DIR)/src/app/kovrat $(ARGS)

# The game server on 127.0.0.1 (the game's built-in address), with its database in its own data folder.
server: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target kovrat-server
	$(BUILD_DIR)/server/kovrat-server $(ARGS)

# Every test runs under a virtual display; only gl-labelled tests use it, the rest run offscreen.
test: build
	@cd $(BUILD_DIR) && xvfb-run -a -s "-screen 0 1280x720x24" ctest --output-on-failure -j $(JOBS) --timeout 600
	@$(MAKE) --no-print-directory test-clang

# One clang tree (RelWithDebInfo, -O2) for the clang test run and the fuzz targets: every target carries the
# fuzzer's coverage and the address and undefined-behaviour sanitisers, and warnings are errors there too.
clang-configure: deps
	@cmake -S . -B $(CLANG_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DKOVRAT_FUZZ=ON -DKOVRAT_BUILD_BENCH=OFF -DKOVRAT_WERROR=ON $(CMAKE_ARGS) >/dev/null

# The whole core suite and the -O2 golden traces built by clang: a match replays alike whichever compiler built
# it, and a test that leans on one compiler's order of evaluation fails here. Qt is not instrumented: its own
# allocations (new in one place, free in another inside Qt) and its leaks at exit are not ours to report.
test-clang: clang-configure
	@cmake --build $(CLANG_DIR) -j $(JOBS) --target kovrat_core_tests kovrat_match_o2_tests
	@cd $(CLANG_DIR) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0:alloc_dealloc_mismatch=0 \
		ctest --output-on-failure -j $(JOBS) --timeout 600 -L '^(core|o2)$$'

# The render benchmarks need a GL display: the virtual one serves. The program's own start (to the menu, to the
# first match frame, its peak memory) is timed from outside after them.
bench: deps
	@cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVRAT_BUILD_TESTS=OFF $(CMAKE_ARGS) >/dev/null
	@cmake --build build/bench -j $(JOBS) --target kovrat_bench kovrat kovrat_empty_gl_window
	xvfb-run -a -s "-screen 0 1280x720x24" build/bench/bench/kovrat_bench $(ARGS)
	xvfb-run -a -s "-screen 0 1280x720x24" python3 bench/client_start.py build/bench/src/app/kovrat \
		build/bench/bench/kovrat_empty_gl_window

# Instructions per 5v5 match step under callgrind over a fixed tick count (release build): a figure that
# repeats on a shared machine.
bench-count: deps
	@cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVRAT_BUILD_TESTS=OFF $(CMAKE_ARGS) >/dev/null
	@cmake --build build/bench -j $(JOBS) --target kovrat_step_count
	@bash tools/bench-count.sh build/bench $(BENCH_TICKS)

# The libFuzzer targets, in the clang tree. fuzz-smoke runs each briefly (CI); fuzz runs each for FUZZ_SECONDS.
fuzz-build: clang-configure
	@cmake --build $(CLANG_DIR) -j $(JOBS) --target kovrat_fuzz_targets

fuzz-smoke: fuzz-build
	@bash tools/run-fuzz.sh $(CLANG_DIR) 5

fuzz: fuzz-build
	@bash tools/run-fuzz.sh $(CLANG_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf build

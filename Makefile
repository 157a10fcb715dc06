# Developer entry points. `make run` and `make test` are the two set-up commands; the rest are for developers.
JOBS      ?= $(shell nproc)
EVAL_DIR  ?= $(abspath ../shared/eval)
CMAKE_GEN := -G Ninja

FUZZ_SECONDS ?= 120
# Extra CMake settings for every build folder (CI passes -DWERROR=ON).
CMAKE_OPTS ?=
# How the build folders compile. By default as CI builds: every library and test program in unity batches
# (cmake/UnityBuilds.cmake), with line tables instead of full debug information; a first `make test` then
# compiles a third as many steps, each parsing the common headers once. PER_FILE=1 compiles file by file
# with full debug information, for a developer who rebuilds one file at a time or debugs: the option is
# set again at each configuration, so the same folder switches either way.
PER_FILE ?=
ifeq ($(PER_FILE),)
BUILD_STYLE := -DUNITY_BUILD=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
else
BUILD_STYLE := -DUNITY_BUILD=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g -DNDEBUG"
endif

.PHONY: all deps deps-bench deps-fuzz build run test test-asan test-tsan test-fuzz bench format-check clean

all: build

deps:
	@scripts/install-deps

deps-bench:
	@scripts/install-deps --bench

deps-fuzz:
	@scripts/install-deps --fuzz

build: deps
	cmake -S . -B build $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(BUILD_STYLE) $(CMAKE_OPTS)
	cmake --build build -j $(JOBS)

# The program, with the photos given as ARGS (make run ARGS="photo.jpg").
PROGRAM := build/src/shell/application/photocutout
run: build
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		echo "No display to show the window: start it under Xvfb with: xvfb-run -a $(PROGRAM) $(ARGS)"; \
	else \
		$(PROGRAM) $(ARGS); \
	fi

test: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B build-asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON $(BUILD_STYLE) $(CMAKE_OPTS)
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# The tests labelled "threads" (executables that start threads of their own) under ThreadSanitizer: only
# those executables and what they need are built.
test-tsan: deps
	cmake -S . -B build-tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTSAN=ON $(BUILD_STYLE) $(CMAKE_OPTS)
	cmake --build build-tsan -j $(JOBS) --target threads_tests
	ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -L threads

# Every C++ source formatted as .clang-format says.
format-check: deps
	clang-format --dry-run -Werror $$(git ls-files '*.cpp' '*.h')

# Each fuzz target runs FUZZ_SECONDS from its committed seeds; new inputs go to build-fuzz/corpus (the
# corpus folder comes first: libFuzzer writes into the first folder it is given).
FUZZ_TARGETS := tests/platform/imaging/decode_fuzz:tests/platform/imaging/fuzz_seeds \
                tests/brush/setting_file_fuzz:tests/brush/fuzz_seeds/setting_file \
                tests/brush/history_fuzz:tests/brush/fuzz_seeds/history
test-fuzz: deps-fuzz
	cmake -S . -B build-fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DFUZZ=ON $(CMAKE_OPTS)
	cmake --build build-fuzz -j $(JOBS) --target $(foreach t,$(FUZZ_TARGETS),$(notdir $(word 1,$(subst :, ,$(t)))))
	@for t in $(FUZZ_TARGETS); do \
		target=$${t%%:*}; seeds=$${t#*:}; corpus=build-fuzz/corpus/$$(basename $$target); \
		mkdir -p $$corpus; echo "== $$target"; \
		build-fuzz/$$target $$corpus $$seeds -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=4096 || exit 1; \
	done

bench: deps-bench
	cmake -S . -B build-bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCH=ON $(CMAKE_OPTS)
	cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/*_bench; do \
		echo "== $$b"; EVAL_DIR="$(EVAL_DIR)" $$b --benchmark_counters_tabular=true || exit 1; \
	done

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz

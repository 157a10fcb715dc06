# Developer entry points. `make run` and `make test` are the two set-up commands; the rest are for developers.
JOBS      ?= $(shell nproc)
EVAL_DIR  ?= $(abspath ../shared/eval)
CMAKE_GEN := -G Ninja

.PHONY: all deps deps-bench build run test test-asan bench clean

all: build

deps:
	@scripts/install-deps

deps-bench:
	@scripts/install-deps --bench

build: deps
	cmake -S . -B build $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

run: build
	@echo "The program's window is not built yet: the engines and their tests are built, but there is nothing to start."

test: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B build-asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

bench: deps-bench
	cmake -S . -B build-bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/*_bench; do \
		echo "== $$b"; EVAL_DIR="$(EVAL_DIR)" $$b --benchmark_counters_tabular=true || exit 1; \
	done

clean:
	rm -rf build build-asan build-bench

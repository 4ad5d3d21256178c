# ZarvoTracker: `make run` and `make test` are the quick start.
JOBS ?= $(shell nproc)
BUILD ?= build
# Evaluated per recipe (after deps installed ninja); an existing build dir keeps its generator.
gen = $(if $(wildcard $(1)/CMakeCache.txt),,-G Ninja)
FUZZ_TIME ?= 60
CTEST_FLAGS ?= --output-on-failure -j $(JOBS) --timeout 600

.PHONY: all deps build build-strict run test test-plain test-asan test-tsan build-check check-dev-null bench fuzz clean

all: build

deps:
	@bash scripts/deps.sh

configure = cmake -S . -B $(BUILD) $(call gen,$(BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps
	$(configure)
	cmake --build $(BUILD) -j $(JOBS)

# The tests build with warnings as errors; a user's build (make run) does not.
build-strict: deps
	$(configure) -DZT_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

# Only the program and the libraries it links: the tests, benchmarks and
# tools wait for the targets that run them.
run: deps
	$(configure)
	cmake --build $(BUILD) -j $(JOBS) --target zarvotracker
	$(BUILD)/bin/zarvotracker $(ARGS)

# The scenarios drive a real X server and program with timeouts; on a machine
# loaded by the parallel run a scenario gets a second try, the other tests none.
E2E_RETRY = --repeat until-pass:2

test: build-strict
	cd $(BUILD) && ctest $(CTEST_FLAGS) -LE e2e
	cd $(BUILD) && ctest $(CTEST_FLAGS) -L e2e $(E2E_RETRY)
	$(MAKE) --no-print-directory test-asan
	$(MAKE) --no-print-directory test-tsan
	$(MAKE) --no-print-directory build-check
	$(MAKE) --no-print-directory check-dev-null

test-plain: build-strict
	cd $(BUILD) && ctest $(CTEST_FLAGS) -LE e2e
	cd $(BUILD) && ctest $(CTEST_FLAGS) -L e2e $(E2E_RETRY)
	$(MAKE) --no-print-directory check-dev-null

# Nothing the suite runs may replace a device: CI runs it as root, where a
# save onto /dev/null would replace it for the whole machine.
check-dev-null:
	@test -c /dev/null || { echo "make test: /dev/null is no longer a character device"; exit 1; }

test-asan: deps
	cmake -S . -B build-asan $(call gen,build-asan) -DCMAKE_BUILD_TYPE=Debug -DZT_SANITIZE=ON -DZT_BENCH=OFF -DZT_WERROR=ON \
	  -DCMAKE_CXX_FLAGS="-O1"
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ZT_SANITIZED=1 ctest $(CTEST_FLAGS) -LE e2e
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ZT_SANITIZED=1 ctest $(CTEST_FLAGS) -L e2e $(E2E_RETRY)

# The tests that run a real audio thread against the main thread, under
# ThreadSanitizer: the mixer's handshake, the live-note ring, the queued
# positions and the player's critical section. SDL's own audio thread is left
# out: the SDL library is not instrumented, so the sanitizer cannot see that
# the thread it starts comes after the driver's set-up.
TSAN_TESTS = MasterMixer.Handshake*:PlayerThreads*:-PlayerThreadsSDL.*
test-tsan: deps
	cmake -S . -B build-tsan $(call gen,build-tsan) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZT_TSAN=ON -DZT_BENCH=OFF -DZT_WERROR=ON
	cmake --build build-tsan -j $(JOBS) --target test_rideruvez test_tracker
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 SDL_AUDIODRIVER=dummy build-tsan/bin/test_rideruvez --gtest_filter='$(TSAN_TESTS)'
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 SDL_AUDIODRIVER=dummy build-tsan/bin/test_tracker --gtest_filter='$(TSAN_TESTS)'

# The optimised builds users and packagers make, with gcc and clang: warning-free.
build-check: deps
	bash scripts/build-check.sh $(JOBS)

bench: build
	@bash scripts/bench.sh

fuzz: deps
	cmake -S . -B build-fuzz $(call gen,build-fuzz) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZT_FUZZ=ON -DZT_WERROR=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-fuzz -j $(JOBS)
	bash scripts/fuzz.sh $(FUZZ_TIME)

clean:
	rm -rf build build-asan build-tsan build-fuzz build-check-*

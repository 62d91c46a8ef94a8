# One entry point for people and CI. `make test` installs what the build
# needs, configures, builds and runs the whole suite.
BUILD ?= build
BENCH_BUILD ?= build-bench
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test bench test-sanitize test-tsan clean

all: build

deps:
	bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure

# Timing programs, optimised and in a build folder of their own; not part of
# `make test` or CI.
bench: deps
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVREL_BENCH=ON -DBUILD_TESTING=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target live-set-read-bench audio-read-bench engine-transcribe-bench stem-verify-bench cleanup-bench loudness-bench rate-conversion-bench file-digest-bench monitor-chain-bench stem-sum-bench
	$(BENCH_BUILD)/bench/live-set-read-bench
	$(BENCH_BUILD)/bench/audio-read-bench
	$(BENCH_BUILD)/bench/engine-transcribe-bench
	$(BENCH_BUILD)/bench/stem-verify-bench
	$(BENCH_BUILD)/bench/cleanup-bench
	$(BENCH_BUILD)/bench/loudness-bench
	$(BENCH_BUILD)/bench/rate-conversion-bench
	$(BENCH_BUILD)/bench/file-digest-bench
	$(BENCH_BUILD)/bench/monitor-chain-bench
	$(BENCH_BUILD)/bench/stem-sum-bench

clean:
	rm -rf $(BUILD) $(BENCH_BUILD) $(SANITIZE_BUILD) $(TSAN_BUILD)

# Pictures of the application's controls, dark and light, kept in
# $(BUILD)/screenshots/ for people to look at.
.PHONY: screenshots
screenshots: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure -R 'ScreenshotTest'
	@echo "Pictures in $(BUILD)/screenshots/"

# Builds and starts Tavrel. Without a display it opens on the offscreen
# platform, writes a picture of its window and ends.
.PHONY: run
run: build
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  QT_QPA_PLATFORM=offscreen $(BUILD)/Sources/tavrel --snapshot-window $(BUILD)/tavrel-window.png; \
	else \
	  $(BUILD)/Sources/tavrel; \
	fi

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, with
# leak detection, in a build folder of its own. Any report fails the test.
SANITIZE_BUILD ?= build-sanitize
SANITIZE_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
SANITIZE_ENV := ASAN_OPTIONS=detect_leaks=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja $(CMAKE_ARGS) \
		-DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)" \
		-DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE_FLAGS)"
	$(SANITIZE_ENV) cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && $(SANITIZE_ENV) ctest -j $(JOBS) --output-on-failure

# ThreadSanitizer, by hand only (not in CI). gRPC and ICU are not built with
# it, so it cannot see their own synchronisation and reports races that are
# not there: the executables that go through gRPC are left out, and what ICU
# does inside itself is suppressed (tests/sanitize/tsan.supp).
TSAN_BUILD ?= build-tsan
TSAN_FLAGS := -fsanitize=thread -fno-omit-frame-pointer
TSAN_ENV := TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/sanitize/tsan.supp
TSAN_SKIP ?= ^ProToolsTests$$

test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja $(CMAKE_ARGS) \
		-DCMAKE_CXX_FLAGS="$(TSAN_FLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$(TSAN_FLAGS)" \
		-DCMAKE_SHARED_LINKER_FLAGS="$(TSAN_FLAGS)"
	$(TSAN_ENV) cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && $(TSAN_ENV) ctest -j $(JOBS) --output-on-failure -LE '$(TSAN_SKIP)'


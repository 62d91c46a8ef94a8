# One entry point for people and CI. `make test` installs what the build
# needs, configures, builds and runs the whole suite.
BUILD ?= build
BENCH_BUILD ?= build-bench
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test bench clean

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
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target live-set-read-bench audio-read-bench cleanup-bench
	$(BENCH_BUILD)/bench/live-set-read-bench
	$(BENCH_BUILD)/bench/audio-read-bench
	$(BENCH_BUILD)/bench/cleanup-bench

clean:
	rm -rf $(BUILD) $(BENCH_BUILD)

# Pictures of the application's controls, dark and light, kept in
# $(BUILD)/screenshots/ for people to look at.
.PHONY: screenshots
screenshots: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure -R '^ScreenshotTest\.'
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

# The two everyday commands: `make run` builds and starts the quiz,
# `make test` builds and runs the whole test suite.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test test-sanitizers build bench clean

run:
	@scripts/install-deps.sh run
	cmake -S . -B $(BUILD) -DVORNA_TESTS=OFF -DVORNA_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target vorna
	$(BUILD)/vorna

build:
	@scripts/install-deps.sh test
	cmake -S . -B $(BUILD) -DVORNA_TESTS=ON -DVORNA_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# AddressSanitizer and UndefinedBehaviorSanitizer over the same suite.
test-sanitizers:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DVORNA_SANITIZE=address,undefined -DVORNA_BENCH=OFF"

bench: build
	scripts/bench.sh $(BUILD)

# Pictures of the quiz for the README (docs/images/), taken in a real xterm
# under a virtual X display; installs what it needs. Not part of the tests.
.PHONY: screenshots
screenshots:
	BUILD=$(BUILD) scripts/screenshots.sh

clean:
	rm -rf build build-asan

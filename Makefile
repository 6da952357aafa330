# The two everyday commands: `make run` builds and starts the quiz,
# `make test` builds and runs the whole test suite.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Our own builds treat warnings as errors; a bare CMake build does not.
OWN_FLAGS = -DVORNA_WERROR=ON

.PHONY: run test test-sanitizers test-tsan build install bench fuzz fuzz-smoke format format-check clean

run:
	@scripts/install-deps.sh run
	cmake -S . -B $(BUILD) $(OWN_FLAGS) -DVORNA_TESTS=OFF -DVORNA_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target vorna
	$(BUILD)/vorna

build:
	@scripts/install-deps.sh test
	cmake -S . -B $(BUILD) $(OWN_FLAGS) -DVORNA_TESTS=ON -DVORNA_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Installs the program, its manual page and the README under
# $(DESTDIR)$(PREFIX): bin/vorna, share/man/man1/vorna.1, share/doc/vorna/.
PREFIX ?= /usr/local
install:
	@scripts/install-deps.sh run
	cmake -S . -B $(BUILD) $(OWN_FLAGS) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target vorna
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The suite runs under scripts/untouched-home.sh, which fails it when
# anything lands in HOME or XDG_RUNTIME_DIR or is left in TMPDIR.
test: build
	scripts/untouched-home.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) $(if $(TEST_EXCLUDE),-E '$(TEST_EXCLUDE)')

# AddressSanitizer and UndefinedBehaviorSanitizer over the same suite, but
# for the runs that hold what is heard to the clock within 20 ms (the
# instrumented program is slower than that bound allows) and the reconnect
# runs, which leave an output that stopped answering to the end of the
# process by design (LeakSanitizer reports its handle): both run on the
# plain build.
SANITIZER_TIMED_TESTS := ^(HeardInStep|HeardInStepUnderLoad|Reconnect)\.
test-sanitizers:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DVORNA_SANITIZE=address,undefined -DVORNA_BENCH=OFF" \
	  TEST_EXCLUDE='$(SANITIZER_TIMED_TESTS)'

# ThreadSanitizer over the parts that run threads: the tone queue and its
# tick, the audio thread and its outputs, and the whole program end to end.
# Reports go to build-tsan/tsan-report.* (the program's own standard error
# is out of sight while it runs); any report fails the target. Suppressions
# (third-party libraries only) are in scripts/tsan.supp.
TSAN_REPORT = $(CURDIR)/build-tsan/tsan-report
# The tests that play through a private sound server and time what they
# hear: under ThreadSanitizer they run one at a time, after the rest, so
# that fifteen instrumented tests beside them do not slow the server and
# the pulse plugin past the bounds those tests keep.
SOUND_SERVER_TESTS := ^(AlsaThroughPulse|PulseOutput|PulseAudio)\\.
# Their runs against the private PipeWire (named .../PipeWire) are left to
# the plain and the AddressSanitizer suites: under ThreadSanitizer they
# would double the one-at-a-time part of the run.
PIPEWIRE_TESTS := /PipeWire( |$$)

test-tsan:
	@scripts/install-deps.sh test
	cmake -S . -B build-tsan $(OWN_FLAGS) -DVORNA_TESTS=ON -DVORNA_SANITIZE=thread -DVORNA_BENCH=OFF
	cmake --build build-tsan -j $(JOBS) --target vorna tone_tests platform_tests e2e_tests
	rm -f $(TSAN_REPORT).*
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/scripts/tsan.supp log_path=$(TSAN_REPORT)" \
	  scripts/untouched-home.sh sh -c "ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -E '_NOT_BUILT$$|$(SOUND_SERVER_TESTS)|$(PIPEWIRE_TESTS)|$(SANITIZER_TIMED_TESTS)' && \
	    ctest --test-dir build-tsan --output-on-failure -j 1 -R '$(SOUND_SERVER_TESTS)' -E '$(PIPEWIRE_TESTS)'"; status=$$?; \
	  if ls $(TSAN_REPORT).* >/dev/null 2>&1; then cat $(TSAN_REPORT).*; exit 1; fi; exit $$status

# The Debian package, built from a clean copy and checked (lintian, its
# contents, apt install in a throwaway Debian 12 root): scripts/deb.sh.
# Not part of .ci/run: the first run fetches a Debian root (minutes).
.PHONY: deb
deb:
	@scripts/install-deps.sh deb
	scripts/deb.sh

# The same test command in a throwaway Debian 13 (trixie) root, from a clean
# copy of the tree (scripts/debian13.sh; part of .ci/run). The first run
# fetches the root (about a minute); build-debian13/ keeps it as a tarball.
.PHONY: test-debian13
test-debian13:
	@scripts/install-deps.sh debian13
	JOBS=$(JOBS) scripts/debian13.sh

bench: build
	scripts/bench.sh $(BUILD)

# Pictures of the quiz for the README (docs/images/), taken in a real xterm
# under a virtual X display; installs what it needs. Not part of the tests.
.PHONY: screenshots
screenshots:
	BUILD=$(BUILD) scripts/screenshots.sh

# libFuzzer targets (clang, ASan + UBSan), all at once, one core each:
# `make fuzz-smoke` runs each for 15 s, `make fuzz` for FUZZ_SECONDS.
FUZZ_SECONDS ?= 600

fuzz-smoke:
	@scripts/install-deps.sh fuzz
	scripts/fuzz.sh 15

fuzz:
	@scripts/install-deps.sh fuzz
	scripts/fuzz.sh $(FUZZ_SECONDS)

# The source layout: `make format` applies .clang-format to every C++
# file, `make format-check` (part of .ci/run) fails on any that differs.
format:
	@scripts/install-deps.sh format
	scripts/format.sh

format-check:
	@scripts/install-deps.sh format
	scripts/format.sh --check

clean:
	rm -rf build build-asan build-fuzz build-tsan build-deps build-matrix build-deb
	# A root that debian13.sh could not unmount holds /proc and /dev: not into them.
	rm -rf --one-file-system build-debian13

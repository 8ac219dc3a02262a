# Two entry points that do all set-up on a fresh Debian 12 machine:
#   make run   - release build, then the game on the sample data, headless
#   make test  - structure checks, sanitizer build (ASan + UBSan), then every test through ctest
# A second run with nothing changed only checks packages and asks ninja.

PACKAGES := cmake ninja-build g++ make ccache clang-format libgtest-dev libgmock-dev \
            libbenchmark-dev zlib1g-dev libboost-dev libboost-regex-dev libpugixml-dev \
            unixodbc-dev odbcinst libsqliteodbc lld
JOBS     ?= $(shell nproc)
RUN_DIR  := build/release
TEST_DIR := build/test
BENCH_DIR:= build/bench
FUZZ_DIR := build/fuzz
# make fuzz: the coverage-guided fuzzers (clang with libFuzzer), each target
# FUZZ_SECONDS long, new corpus entries kept in fuzz/corpus/<target>/.
FUZZ_PACKAGES := clang libclang-rt-14-dev
FUZZ_SECONDS ?= 60
# The time-out (a hang) of one input; the targets that play what they load
# (seconds of game, three loads and two saves an input) get longer, and room
# for a repeated block in their largest saved game (libFuzzer's own limit is
# the largest input of the corpus).
FUZZ_TIMEOUT ?= 10
FUZZ_PLAY_TIMEOUT ?= 30
# The played targets on FUZZ_PLAY_WORKERS cores: that many libFuzzer
# processes, each fuzzing for FUZZ_SECONDS over the one corpus folder they
# share (each takes up what the others add), their logs in fuzz/logs/. Not
# -fork: a fork job is given min(300, its number) seconds and first replays
# about the square root of the corpus, which at seconds an input outlasts
# the job, so the early jobs end before their first mutation and the corpus
# does not grow.
FUZZ_PLAY_WORKERS ?= 1
GAME_ARGS ?=

.PHONY: run test bench fuzz soak playcheck playcheck-coverage setup fuzz-setup coverage-setup configure-run \
        configure-test clean

setup:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "Missing Debian packages:$$missing (run as root, or install them)"; exit 1; \
	  fi; \
	fi

fuzz-setup: setup
	@missing=""; for p in $(FUZZ_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "Missing Debian packages:$$missing (run as root, or install them)"; exit 1; \
	  fi; \
	fi

# make playcheck-coverage: gcovr reads the coverage build's counters.
COVER_DIR := build/coverage
COVER_PACKAGES := gcovr

coverage-setup: setup
	@missing=""; for p in $(COVER_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "Missing Debian packages:$$missing (run as root, or install them)"; exit 1; \
	  fi; \
	fi

$(RUN_DIR)/build.ninja: | setup
	cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAVEX_TESTS=OFF

$(TEST_DIR)/build.ninja: | setup
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDRAVEX_SANITIZE=ON -DDRAVEX_TSAN=ON

$(FUZZ_DIR)/build.ninja: | fuzz-setup
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DDRAVEX_TESTS=OFF -DDRAVEX_SANITIZE=ON -DDRAVEX_LIBFUZZER=ON -DDRAVEX_WERROR=OFF

# Unoptimised, with gcc's line counters, no sanitizers: only what the play
# checks run is built.
$(COVER_DIR)/build.ninja: | coverage-setup
	cmake -S . -B $(COVER_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDRAVEX_TESTS=OFF -DDRAVEX_FUZZ=OFF \
	  -DCMAKE_C_FLAGS="--coverage -O0 -g0" -DCMAKE_CXX_FLAGS="--coverage -O0 -g0" \
	  -DCMAKE_EXE_LINKER_FLAGS=--coverage

$(BENCH_DIR)/build.ninja: | setup
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAVEX_TESTS=OFF -DDRAVEX_BENCH=ON

run: setup $(RUN_DIR)/build.ninja
	cmake --build $(RUN_DIR) -j $(JOBS)
	@# The sound manager lists the compiled sample waves as it starts, and the
	@# waves are compiled from data/AudioResource/Source/ as they first load:
	@# on a fresh clone a one-frame run compiles them, so the run below is heard.
	@if [ ! -d data/AudioResource/Binary ]; then \
	  echo "Compiling the sample waves (a one-frame run)"; \
	  cd data/bin && ../../$(RUN_DIR)/DravexGame/DravexGame --cfg Debug FramesToRun 1 >/dev/null; \
	fi
	cd data/bin && ../../$(RUN_DIR)/DravexGame/DravexGame $(GAME_ARGS)
	@if [ -f data/temp/soundcapture.wav ]; then echo "Sound: the run's mixed output is in data/temp/soundcapture.wav"; fi

test: setup $(TEST_DIR)/build.ninja
	sh .ci/check-structure
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS) --timeout 300

bench: setup $(BENCH_DIR)/build.ninja
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@for b in $(BENCH_DIR)/bench/*Bench; do echo "== $$b"; $$b; done

fuzz: fuzz-setup $(FUZZ_DIR)/build.ninja
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	@for t in $$(ls $(FUZZ_DIR)/fuzz/*Fuzz 2>/dev/null); do \
	  name=$$(basename $$t); mkdir -p fuzz/corpus/$$name; \
	  dict=""; [ -f fuzz/dict/$$name.dict ] && dict="-dict=fuzz/dict/$$name.dict"; \
	  timeout=$(FUZZ_TIMEOUT); len=""; workers=""; \
	  case $$name in SavedGameFuzz|PlayedDescriptionsFuzz) timeout=$(FUZZ_PLAY_TIMEOUT); len="-max_len=524288"; \
	    [ $(FUZZ_PLAY_WORKERS) -gt 1 ] && workers="-jobs=$(FUZZ_PLAY_WORKERS) -workers=$(FUZZ_PLAY_WORKERS)" ;; esac; \
	  echo "== $$name"; \
	  mkdir -p fuzz/crashes fuzz/logs; (cd fuzz/logs && rm -f fuzz-*.log && $(CURDIR)/$$t -max_total_time=$(FUZZ_SECONDS) -timeout=$$timeout \
	      -artifact_prefix=$(CURDIR)/fuzz/crashes/ -rss_limit_mb=2048 -print_final_stats=1 $$len $$workers \
	      $$(echo $$dict | sed "s|-dict=|-dict=$(CURDIR)/|") $(CURDIR)/fuzz/corpus/$$name 2>&1; \
	    [ -z "$$workers" ] || cat fuzz-*.log) | grep -E "stat::number_of_executed_units|ERROR|SUMMARY|Done" || true; \
	done

# make soak: the sample island played headless for SOAK_FRAMES frames as
# make run plays it (the console script's game speed), its resident memory
# reported every SOAK_REPORT frames. The scripted input stops before frame
# SOAK_SCRIPT_END, where the sample story leaves for the main menu and quits,
# so the island stays in play to the last frame. Not part of make test.
SOAK_FRAMES ?= 200000
SOAK_REPORT ?= 20000
SOAK_SCRIPT_END ?= 16910
soak: setup $(RUN_DIR)/build.ninja
	cmake --build $(RUN_DIR) -j $(JOBS)
	cd data/bin && ../../$(RUN_DIR)/DravexGame/DravexGame --cfg Debug FramesToRun $(SOAK_FRAMES) \
	  --cfg Debug MemoryReportFrames $(SOAK_REPORT) --cfg Debug ScriptedInputEndFrame $(SOAK_SCRIPT_END) $(GAME_ARGS)

# make playcheck: the play checks' long version in the sanitizer build (see
# the README's section on them): random play of the sample island, of the
# generated islands of 25 and 100 characters, of the island of every kind
# (IslandKinds40) and of the tutorial, with the random player's aimed moves, for each seed of SEEDS,
# FRAMES frames each, with the continuation check at two branch points and
# at the first frames of up to PLAYCHECK_SCENES scenes under way,
# then a table of the findings. Not part of make test (its short version is
# the PlayCheckShort tests).
SEEDS ?= 1-20
FRAMES ?= 5000
PLAYCHECK_LEVELS ?= Island Island25 Island100 IslandKinds40 Tutorial
PLAYCHECK_AIMED ?= 1
PLAYCHECK_SCENES ?= 4
PLAYCHECK_ARGS ?=
# Seeds played at once, each in a folder of its own.
PLAYCHECK_JOBS ?= $(JOBS)
playcheck: setup $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS) --target PlayCheck IslandGen
	bash tools/PlayCheck/playcheck.sh --build $(TEST_DIR) --source . --seeds $(SEEDS) --frames $(FRAMES) \
	  --levels "$(PLAYCHECK_LEVELS)" --aimed $(PLAYCHECK_AIMED) --scene-branches $(PLAYCHECK_SCENES) --jobs $(PLAYCHECK_JOBS) $(PLAYCHECK_ARGS)

# make playcheck-coverage: the same runs in the coverage build (build/coverage),
# its counters cleared first, then the share of the game's lines they ran,
# by folder, and the simulation files of COVER_MIN_LINES lines or more run
# below COVER_BELOW percent. Findings are printed as by make playcheck but
# do not stop the table. The defaults are a quick measure; the long run's
# figures come with COVER_SEEDS=1-20 COVER_FRAMES=5000. COVER_COUNTERS
# keeps a measure's counters in a folder of its own (the build's by
# default), laid out as the build is, with a copy of the build's notes
# (.gcno) beside them: gcov reads the two side by side, and finds the
# sources from the build folder the notes name.
COVER_SEEDS ?= 1-3
COVER_FRAMES ?= 3000
COVER_BELOW ?= 40
COVER_MIN_LINES ?= 60
COVER_COUNTERS ?= $(COVER_DIR)
COVER_ABS := $(abspath $(COVER_DIR))
COVER_COUNTERS_ABS := $(abspath $(COVER_COUNTERS))
playcheck-coverage: coverage-setup $(COVER_DIR)/build.ninja
	cmake --build $(COVER_DIR) -j $(JOBS) --target PlayCheck IslandGen
	mkdir -p $(COVER_COUNTERS_ABS) && find $(COVER_COUNTERS_ABS) -name '*.gcda' -delete
	-$(if $(filter-out $(COVER_ABS),$(COVER_COUNTERS_ABS)),GCOV_PREFIX=$(COVER_COUNTERS_ABS) \
	  GCOV_PREFIX_STRIP=$(words $(subst /, ,$(COVER_ABS)))) \
	  bash tools/PlayCheck/playcheck.sh --build $(COVER_DIR) --source . --seeds $(COVER_SEEDS) \
	  --frames $(COVER_FRAMES) --levels "$(PLAYCHECK_LEVELS)" --aimed $(PLAYCHECK_AIMED) --scene-branches $(PLAYCHECK_SCENES) --jobs $(PLAYCHECK_JOBS) --timeout 1800 \
	  $(PLAYCHECK_ARGS)
	$(if $(filter-out $(COVER_ABS),$(COVER_COUNTERS_ABS)),cd $(COVER_ABS) && find . -name '*.gcno' \
	  -exec cp --parents {} $(COVER_COUNTERS_ABS) \;)
	gcovr --root . --object-directory $(COVER_DIR) --filter 'DravexGame/' --exclude '.*/Tests/' \
	  --json-summary $(COVER_COUNTERS_ABS)/coverage.json -j $(JOBS) $(COVER_COUNTERS_ABS) >/dev/null
	python3 tools/PlayCheck/coverage-table.py $(COVER_COUNTERS_ABS)/coverage.json $(COVER_BELOW) $(COVER_MIN_LINES)

clean:
	rm -rf build

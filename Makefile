# Two entry points that do all set-up on a fresh Debian 12 machine:
#   make run   - release build, then the game on the sample data, headless
#   make test  - structure checks, sanitizer build (ASan + UBSan), then every test through ctest
# A second run with nothing changed only checks packages and asks ninja.

PACKAGES := cmake ninja-build g++ make ccache clang-format libgtest-dev libgmock-dev \
            libbenchmark-dev zlib1g-dev libboost-dev libboost-regex-dev libpugixml-dev \
            unixodbc-dev odbcinst libsqliteodbc
JOBS     ?= $(shell nproc)
RUN_DIR  := build/release
TEST_DIR := build/test
BENCH_DIR:= build/bench
GAME_ARGS ?=

.PHONY: run test bench setup configure-run configure-test clean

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

$(RUN_DIR)/build.ninja: | setup
	cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAVEX_TESTS=OFF

$(TEST_DIR)/build.ninja: | setup
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDRAVEX_SANITIZE=ON -DDRAVEX_TSAN=ON

$(BENCH_DIR)/build.ninja: | setup
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAVEX_TESTS=OFF -DDRAVEX_BENCH=ON

run: setup $(RUN_DIR)/build.ninja
	cmake --build $(RUN_DIR) -j $(JOBS)
	cd data/bin && ../../$(RUN_DIR)/DravexGame/DravexGame $(GAME_ARGS)

test: setup $(TEST_DIR)/build.ninja
	sh .ci/check-structure
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS) --timeout 300

bench: setup $(BENCH_DIR)/build.ninja
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@for b in $(BENCH_DIR)/bench/*Bench; do echo "== $$b"; $$b; done

clean:
	rm -rf build

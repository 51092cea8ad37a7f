# Every target does its own set-up: a virtual environment in .venv (made with a
# CPython 3.13 found by scripts/find-python, or the one named by PYTHON=...)
# holding the package and the test tools, and a CMake build of the C++ tests.

VENV := .venv
PY := $(VENV)/bin/python
CPP_BUILD := build/cpp
export PYTHON

.PHONY: test test-cpp test-python run install clean
.DEFAULT_GOAL := test

test: test-cpp test-python

$(VENV)/.ready: pyproject.toml scripts/find-python
	@python=$$(scripts/find-python) && echo "using $$python" && "$$python" -m venv --clear $(VENV)
	$(PY) -m pip install --quiet --upgrade pip
	$(PY) -m pip install --quiet "scikit-build-core>=0.10" "pybind11>=3.0,<3.1" cmake ninja \
		"pytest>=8" "hypothesis>=6"
	@# The package's runtime and optional libraries, so that every adapter and
	@# the plots are tested, and mypy for the type checks.
	$(PY) -m pip install --quiet "numpy>=1.26" "matplotlib>=3.8" "networkx>=3.2" "igraph>=0.11" \
		"scipy>=1.11" "mypy>=1.10"
	touch $@

install: $(VENV)/.ready
	$(PY) -m pip install --quiet --no-build-isolation .

test-cpp: $(VENV)/.ready
	scripts/ensure-gtest
	$(VENV)/bin/cmake -S . -B $(CPP_BUILD) -G Ninja -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV)/bin/ninja) \
		-DZYRT_BUILD_MODULE=OFF -DZYRT_BUILD_TESTS=ON
	$(VENV)/bin/cmake --build $(CPP_BUILD)
	cd $(CPP_BUILD) && $(abspath $(VENV)/bin/ctest) --output-on-failure

test-python: install
	$(PY) -m pytest -q

run: install
	$(PY) -m zyrt $(ARGS)

clean:
	rm -rf $(VENV) build

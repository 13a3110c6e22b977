# The two things a person wants: run the program on the built-in simulated car, and
# run every test. Both configure and build first.
.PHONY: run test build configure deps sanitize-test package clean

# WERROR=ON turns every compiler warning into an error, as the CI builds do.
WERROR ?= OFF

deps:
	@scripts/install-deps

configure: deps
	cmake --preset default -DQUIVELAN_WERROR=$(WERROR) >/dev/null

build: configure
	cmake --build --preset default

# Every program of the family, so that each one's part of the README works next; the
# tests, benchmarks and fuzz targets wait for `make test`.
run: configure
	cmake --build --preset default --target programs
	./build/quivelan $(ARGS)

# Twice as many tests at once as the machine has cores, and at least eight: many of
# them wait on a terminal or a line more than they compute.
JOBS ?= $(shell n=$$(( $$(nproc 2>/dev/null || echo 4) * 2 )); [ "$$n" -gt 8 ] && echo $$n || echo 8)

test: build
	ctest --preset default -j$(JOBS)

# A Debian package of the programs, their manual pages and the examples, in build/.
package: build
	cd build && cpack -G DEB

sanitize-test: deps
	cmake --preset sanitize -DQUIVELAN_WERROR=$(WERROR) >/dev/null
	cmake --build --preset sanitize
	ctest --preset sanitize

clean:
	rm -rf build build-sanitize

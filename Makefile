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

# Only the program: the tests, benchmarks and fuzz targets wait for `make test`.
run: configure
	cmake --build --preset default --target quivelan
	./build/quivelan $(ARGS)

test: build
	ctest --preset default

# A Debian package of the programs, their manual pages and the examples, in build/.
package: build
	cd build && cpack -G DEB

sanitize-test: deps
	cmake --preset sanitize -DQUIVELAN_WERROR=$(WERROR) >/dev/null
	cmake --build --preset sanitize
	ctest --preset sanitize

clean:
	rm -rf build build-sanitize

# The two things a person wants: run the program on the built-in simulated car, and
# run every test. Both configure and build first.
.PHONY: run test build sanitize-test clean

build:
	cmake --preset default >/dev/null
	cmake --build --preset default

run: build
	./build/quivelan $(ARGS)

test: build
	ctest --preset default

sanitize-test:
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize
	ctest --preset sanitize

clean:
	rm -rf build build-sanitize

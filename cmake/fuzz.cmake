# Fuzz targets for what comes in from outside, one fuzz/<name>_fuzz.cpp each, with its
# seed inputs in fuzz/corpus/<name>_fuzz/. With clang and QUIVELAN_LIBFUZZER=ON they are
# libFuzzer programs, and every library of the program is built with libFuzzer's
# coverage too, so that it sees the code it drives; otherwise a small driver runs each
# over its corpus and inputs mutated from it, and the tests run that as a smoke test.
option(QUIVELAN_LIBFUZZER "Build the fuzz targets for libFuzzer (clang only)" OFF)
file(GLOB FUZZ_TARGETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)

if(QUIVELAN_LIBFUZZER)
  get_property(all_targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(library ${all_targets})
    get_target_property(type ${library} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
  endforeach()
endif()

foreach(target ${FUZZ_TARGETS})
  get_filename_component(name ${target} NAME_WE)
  if(QUIVELAN_LIBFUZZER)
    add_executable(${name} ${target})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${target} ${CMAKE_SOURCE_DIR}/fuzz/standalone_main.cpp)
    set(runs 20000)
    if(name STREQUAL "exchange_fuzz")
      set(runs 1000)  # each input is a whole Read and Clear in machine time
    endif()
    add_test(NAME fuzz.${name} COMMAND ${name} --runs ${runs} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE quivelan_host)
endforeach()

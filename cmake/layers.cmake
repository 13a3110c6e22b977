# The layers, bottom to top: one library each, compiled against an include root of its
# own that holds only what the layer may use. An include that runs up, or past the PC's
# API, finds no file and does not compile.
#
# A root is a folder of the build tree with links into src/: a whole folder ("elm") or
# one header ("pc/api.h"). A new folder of src/ gets its place in the table below.

set(QUIVELAN_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layer-roots)
# What each folder of src/ may include, for the include rules test.
set(QUIVELAN_LAYER_TABLE ${CMAKE_BINARY_DIR}/layers.txt)
file(WRITE ${QUIVELAN_LAYER_TABLE} "")

# The program sees of the PC its API and the headers the API itself includes.
function(quivelan_pc_api_headers out)
  set(pending pc/api.h)
  set(found)
  while(pending)
    list(POP_FRONT pending header)
    if(header IN_LIST found)
      continue()
    endif()
    list(APPEND found ${header})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${header})
    file(STRINGS ${CMAKE_SOURCE_DIR}/src/${header} lines REGEX "^#include \"pc/")
    foreach(line ${lines})
      string(REGEX REPLACE "^#include \"(pc/[^\"]+)\".*" "\\1" included "${line}")
      list(APPEND pending ${included})
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Links the entries under <roots>/<name>; links of an earlier configure go first, so a
# root never keeps what the table no longer gives.
function(quivelan_include_root name)
  set(root ${QUIVELAN_LAYER_ROOTS}/${name})
  if(EXISTS ${root})
    file(GLOB old_links LIST_DIRECTORIES true ${root}/*)
    foreach(entry ${old_links})
      if(IS_SYMLINK ${entry})
        file(REMOVE ${entry})
      else()
        # A folder of single headers: remove its links, then the folder.
        file(GLOB inner LIST_DIRECTORIES true ${entry}/*)
        foreach(link ${inner})
          if(IS_SYMLINK ${link})
            file(REMOVE ${link})
          endif()
        endforeach()
        file(REMOVE_RECURSE ${entry})
      endif()
    endforeach()
  endif()
  file(MAKE_DIRECTORY ${root})
  foreach(entry ${ARGN})
    get_filename_component(parent ${root}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${entry} ${root}/${entry} SYMBOLIC)
  endforeach()
endfunction()

# quivelan_layer(<name> DIRS <folders of src/> [SEES <entries>] [LINKS <libraries>])
# makes the library layer_<name> of the folders' sources, which sees its own folders and
# SEES, and links LINKS.
function(quivelan_layer name)
  cmake_parse_arguments(L "" "" "DIRS;SEES;LINKS" ${ARGN})
  quivelan_include_root(${name} ${L_DIRS} ${L_SEES})
  set(sources)
  foreach(dir ${L_DIRS})
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
    list(JOIN L_SEES " " sees)
    file(APPEND ${QUIVELAN_LAYER_TABLE} "${dir} ${sees}\n")
  endforeach()
  add_library(layer_${name} STATIC ${sources})
  target_include_directories(layer_${name} PRIVATE ${QUIVELAN_LAYER_ROOTS}/${name})
  target_link_libraries(layer_${name} PUBLIC ${L_LINKS})
endfunction()

quivelan_pc_api_headers(PC_API)
set(PROGRAM_BASE base ${PC_API})
# Below and beside the program, base without the program's own state.
file(GLOB base_headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/base/*.h)
list(REMOVE_ITEM base_headers base/settings.h base/globals.h)
set(SHARED_BASE ${base_headers})

# What every part shares; it sees nothing else.
quivelan_layer(base DIRS base)
quivelan_layer(pc DIRS pc SEES ${SHARED_BASE} LINKS layer_base)

# The program's own code, the PC only through its API.
quivelan_layer(serial DIRS serial SEES ${PROGRAM_BASE} LINKS layer_pc)
quivelan_layer(elm DIRS elm SEES ${PROGRAM_BASE} serial LINKS layer_serial)
quivelan_layer(dtc DIRS dtc SEES ${PROGRAM_BASE} LINKS layer_base)
# The widgets: what they show comes in as arguments; they know no link.
quivelan_layer(input DIRS input SEES ${PROGRAM_BASE} LINKS layer_pc)
quivelan_layer(screen DIRS screen SEES ${PROGRAM_BASE} input dtc LINKS layer_input layer_dtc)
quivelan_layer(lcd DIRS lcd SEES ${PROGRAM_BASE} input dtc serial LINKS layer_input layer_dtc layer_serial)
# The operations: the link, the codes and the user interface of ops/ui.h, no widget.
quivelan_layer(ops DIRS ops SEES ${PROGRAM_BASE} elm dtc LINKS layer_elm layer_dtc)
# The start-up: everything of the program.
quivelan_layer(app DIRS app SEES ${PROGRAM_BASE} serial elm dtc input screen lcd ops
               LINKS layer_ops layer_screen layer_lcd layer_input layer_elm)

# What the family's programs know of OBD-II beyond the link: below report/ and live/.
quivelan_layer(obd DIRS obd SEES ${SHARED_BASE} LINKS layer_base)

# The saved reports, in the system's SQLite: below the report, for any program of the family.
quivelan_layer(history DIRS history SEES ${SHARED_BASE} LINKS SQLite::SQLite3)

# quivelan-report: the whole car in one report, over the same link and codes.
quivelan_layer(report DIRS report SEES ${PROGRAM_BASE} serial elm dtc obd history LINKS layer_elm layer_dtc layer_obd layer_history)

# quivelan-live: the engine running, over the same link, with the report's reading of
# the units' messages.
quivelan_layer(live DIRS live SEES ${PROGRAM_BASE} serial elm obd report/answers.h report/unit_messages.h
               LINKS layer_elm layer_obd layer_report)

# What is plugged into the PC: the PC whole, nothing of the program.
quivelan_layer(devices DIRS devices SEES ${SHARED_BASE} pc LINKS layer_pc)
target_include_directories(layer_devices SYSTEM PRIVATE ${TOMLPP_INCLUDE})
target_compile_definitions(layer_devices PRIVATE TOML_EXCEPTIONS=0 TOML_HEADER_ONLY=1)

# The real computer: of the program only its entry and the reset of its globals.
quivelan_layer(host DIRS host SEES ${SHARED_BASE} base/globals.h pc devices app/app.h
               LINKS layer_app layer_devices PkgConfig::NCURSESW)

# The two programs' main() see what the host does.
set(MAIN_SEES ${SHARED_BASE} base/globals.h pc devices host app/app.h report/report.h live/live.h live/plot.h)
quivelan_include_root(main main ${MAIN_SEES})
list(JOIN MAIN_SEES " " main_sees)
file(APPEND ${QUIVELAN_LAYER_TABLE} "main ${main_sees}\n")
# Every program of the family joins `programs` (what `make run` builds: not the tests,
# benchmarks or fuzz targets) and is installed.
add_custom_target(programs)
function(quivelan_main target source)
  add_executable(${target} ${source})
  target_include_directories(${target} PRIVATE ${QUIVELAN_LAYER_ROOTS}/main)
  target_link_libraries(${target} PRIVATE layer_host)
  add_dependencies(programs ${target})
  set_property(GLOBAL APPEND PROPERTY QUIVELAN_PROGRAMS ${target})
endfunction()

# Tests, benchmarks and fuzz targets look at every part, each from src/.
add_library(quivelan_host INTERFACE)
target_include_directories(quivelan_host INTERFACE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(quivelan_host INTERFACE layer_host layer_report layer_live)

# The build's refusal, seen: a file that includes one header, compiled against a
# layer's include root, fails for want of that very header; its control, an allowed
# header, compiles.
function(quivelan_layer_tests)
  set(probes
      "screen elm/link.h refused"        # the widgets know no link
      "lcd ops/ui.h refused"             # nor the operations
      "ops screen/window.h refused"      # the operations reach widgets only through ops/ui.h
      "serial pc/machine.h refused"      # the program sees the PC only through its API
      "base pc/api.h refused"            # base is below the PC
      "pc base/settings.h refused"       # the PC knows nothing of the program's state
      "devices serial/serial.h refused"  # nor do the devices
      "host lcd/lcd.h refused"           # the host learns the LCD from the display model
      "screen input/events.h allowed"
      "lcd serial/serial.h allowed"
      "ops elm/link.h allowed"
      "report elm/code_reply.h allowed"
      "report screen/window.h refused"   # the report prints lines, it has no widget
      "report ops/obd.h refused"
      "report obd/vin.h allowed"
      "obd elm/link.h refused"           # the family's knowledge of OBD knows no link
      "serial pc/api.h allowed"
      "host devices/lcd_display.h allowed")
  foreach(probe ${probes})
    string(REPLACE " " ";" probe ${probe})
    list(GET probe 0 layer)
    list(GET probe 1 header)
    list(GET probe 2 verdict)
    string(MAKE_C_IDENTIFIER "${layer}_${header}" id)
    set(source ${CMAKE_BINARY_DIR}/layer-probes/${id}.cpp)
    file(WRITE ${source} "#include \"${header}\"\n")
    set(name layers.${layer}.${verdict}.${header})
    add_test(NAME ${name}
             COMMAND ${CMAKE_CXX_COMPILER} -std=c++${CMAKE_CXX_STANDARD} -fsyntax-only
                     "-I$<JOIN:$<TARGET_PROPERTY:layer_${layer},INCLUDE_DIRECTORIES>,;-I>" ${source}
             COMMAND_EXPAND_LISTS)
    if(verdict STREQUAL "refused")
      # As gcc and clang say it.
      set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION
                                              "${header}(: No such file or directory|' file not found)")
    endif()
  endforeach()
endfunction()
# The name the whole had before the layers.
add_library(quivelan_core ALIAS quivelan_host)

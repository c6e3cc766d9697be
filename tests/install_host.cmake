# Installs the build into a fresh prefix, builds the README's C host against it with pkg-config
# and with the CMake package, and runs it in the installed sample folder: it must print the
# sample declaration. The installed qohost finds the installed library by itself.
#   -DBUILD= -DREADME= -DWORK= -DCC= [-DEXTRA_FLAGS=]
file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/prefix")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}"
                OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

file(READ "${README}" readme)
string(REGEX MATCH "```c\n(.*)```" block "${readme}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "the README holds no C host")
endif()
string(REGEX REPLACE "\n```.*" "\n" source "${CMAKE_MATCH_1}")
file(WRITE "${WORK}/host.c" "${source}")

file(GLOB_RECURSE pc_files "${prefix}/*/QendroOrvikLib.pc")
list(GET pc_files 0 pc_file)
get_filename_component(pc_dir "${pc_file}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
execute_process(COMMAND pkg-config --cflags --libs QendroOrvikLib
                OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know the installed library")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(extra UNIX_COMMAND "${EXTRA_FLAGS}")
execute_process(COMMAND "${CC}" -Wall -Wextra -Werror "${WORK}/host.c" ${flags} ${extra}
                        -o "${WORK}/host"
                RESULT_VARIABLE rc ERROR_VARIABLE errors)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the README's host does not build:\n${errors}")
endif()

set(ENV{LD_LIBRARY_PATH} "${pc_dir}/..")
execute_process(COMMAND "${WORK}/host" WORKING_DIRECTORY "${prefix}/share/QendroOrvikLib/sample"
                OUTPUT_VARIABLE xml ERROR_VARIABLE report RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT xml MATCHES "<P_1>Zażółć gęślą jaźń</P_1>")
  message(FATAL_ERROR "no sample declaration (${rc}):\n${xml}\n${report}")
endif()

# The installed library is stripped, has its soname and is reached through the link.
file(GLOB libraries "${pc_dir}/../libQendroOrvikLib.so*")
list(LENGTH libraries count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "expected the .so link, the soname link and the file: ${libraries}")
endif()
execute_process(COMMAND readelf -S -d "${pc_dir}/../libQendroOrvikLib.so" OUTPUT_VARIABLE elf)
if(elf MATCHES "\\.symtab" OR elf MATCHES "\\.debug_info"
   OR NOT elf MATCHES "Library soname: \\[libQendroOrvikLib\\.so\\.1\\]")
  message(FATAL_ERROR "installed library not stripped or without its soname:\n${elf}")
endif()

# A CMake host finds the package and its target.
file(WRITE "${WORK}/cmake-host/CMakeLists.txt"
  "cmake_minimum_required(VERSION 3.25)\nproject(Host C)\n"
  "find_package(QendroOrvikLib 1 REQUIRED)\n"
  "add_executable(host ${WORK}/host.c)\n"
  "target_link_libraries(host PRIVATE QendroOrvikLib::QendroOrvikLib)\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK}/cmake-host" -B "${WORK}/cmake-host/build"
                        "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_C_COMPILER=${CC}"
                        "-DCMAKE_C_FLAGS=${EXTRA_FLAGS}"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE errors)
if(rc EQUAL 0)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK}/cmake-host/build"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE errors ERROR_VARIABLE errors)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the CMake package does not serve a host:\n${errors}")
endif()
execute_process(COMMAND "${WORK}/cmake-host/build/host"
                WORKING_DIRECTORY "${prefix}/share/QendroOrvikLib/sample"
                OUTPUT_VARIABLE xml RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT xml MATCHES "<P_1>Zażółć gęślą jaźń</P_1>")
  message(FATAL_ERROR "the CMake host made no declaration (${rc}):\n${xml}")
endif()

unset(ENV{LD_LIBRARY_PATH})
unset(ENV{QO_LIBRARY})
set(sample "${prefix}/share/QendroOrvikLib/sample")
execute_process(COMMAND "${prefix}/bin/qohost" create --data "${sample}/forms.ini"
                        --digx "${sample}" --id 2001
                OUTPUT_VARIABLE xml ERROR_VARIABLE report RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT xml MATCHES "<P_1>Zażółć gęślą jaźń</P_1>")
  message(FATAL_ERROR "the installed qohost made no declaration (${rc}):\n${xml}\n${report}")
endif()
file(REMOVE_RECURSE "${WORK}")

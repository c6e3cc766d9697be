# Installs the build into a fresh prefix, builds the README's C host against it with pkg-config
# and runs it in the installed sample folder: it must print the sample declaration.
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
file(REMOVE_RECURSE "${WORK}")

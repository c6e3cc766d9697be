# Loads a .reg fixture into fresh hives with orvik-reg, checks which hive answers a query, and
# that an exported key imports into other hives unchanged.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT uid STREQUAL "0")
  message(STATUS "machine hive writable by root only: not checked")
  return()
endif()

function(reg out_var expected_rc)
  execute_process(COMMAND "${TOOL}" --user-hive "${DIR}/u" --machine-hive "${DIR}/m" ${ARGN}
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL expected_rc)
    message(FATAL_ERROR "orvik-reg ${ARGN}: exit ${rc}, expected ${expected_rc}\n${out}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

function(expect_query key value expected)
  reg(out 0 query "${key}" ${value})
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "query ${key} [${value}]:\n${out}\nexpected:\n${expected}")
  endif()
endfunction()

file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}/u" "${DIR}/m")
reg(out 0 import "${FIXTURE}")

set(cu "HKEY_CURRENT_USER\\Software\\T")
expect_query("${cu}\\M2" v "v=lm\tHKEY_LOCAL_MACHINE\n")
expect_query("${cu}\\M0" v "v=cu\tHKEY_CURRENT_USER\n")
expect_query("${cu}\\M12\\Sub" v "v=def\tHKEY_LOCAL_MACHINE\\Software\\T\\M12\\Sub/default\n")
# The rule value is not listed among the key's values.
expect_query("${cu}\\M2" "" "v=lm\tHKEY_LOCAL_MACHINE\n")
reg(out 1 query "${cu}\\M0" w)
reg(out 1 query "${cu}\\Brak" v)
reg(out 2 query "HKEY_CLASSES_ROOT\\x")

reg(exported 0 export "HKEY_LOCAL_MACHINE\\Software\\T")
file(WRITE "${DIR}/exported.reg" "${exported}")
file(REMOVE_RECURSE "${DIR}/u" "${DIR}/m")
file(MAKE_DIRECTORY "${DIR}/u" "${DIR}/m")
reg(out 0 import "${DIR}/exported.reg")
reg(again 0 export "HKEY_LOCAL_MACHINE\\Software\\T")
if(NOT again STREQUAL exported)
  message(FATAL_ERROR "export after re-import differs:\n${again}\nfirst:\n${exported}")
endif()
# execute_process hands the output over with LF line breaks.
string(FIND "${exported}" "[HKEY_LOCAL_MACHINE\\Software\\T\\M1]\n\"UseHKLM\"=\"1\"" at)
if(at EQUAL -1)
  message(FATAL_ERROR "export lacks the M1 rule:\n${exported}")
endif()

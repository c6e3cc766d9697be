# Runs the main job as run-main does: the host loads the library and creates the sample's
# declaration, which must come out whole on standard output.
execute_process(COMMAND "${HOST}" create --data "${SAMPLE}/forms.ini" --digx "${SAMPLE}" --id 2001
                OUTPUT_VARIABLE xml ERROR_VARIABLE report RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the host ended with ${rc}\n${report}")
endif()
foreach(part "<Deklaracja><Naglowek><KodFormularza>ZZ-1</KodFormularza>"
             "<P_1>Zażółć gęślą jaźń</P_1>" "</Deklaracja>")
  string(FIND "${xml}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing from the declaration: ${part}\n${xml}\n${report}")
  endif()
endforeach()

# qohost send and status against the stand-in engine named by the user's hive.
#   -DQOHOST= -DORVIK_REG= -DENGINE= -DSAMPLE= -DWORK=
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/config ${WORK}/engine)
file(CHMOD ${WORK}/engine DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(COPY_FILE ${ENGINE} ${WORK}/engine/Zunk.dll)
file(WRITE ${WORK}/engine.reg "Windows Registry Editor Version 5.00\r\n\r\n"
  "[HKEY_CURRENT_USER\\Software\\OrvikSD\\eNorbaPost]\r\n\"Path\"=\"${WORK}/engine\"\r\n")
set(ENV{XDG_CONFIG_HOME} ${WORK}/config)
execute_process(COMMAND ${ORVIK_REG} --user-hive ${WORK}/config/OrvikSD/registry
                        import ${WORK}/engine.reg
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "orvik-reg import failed: ${rc}")
endif()

execute_process(COMMAND ${QOHOST} send --data ${SAMPLE}/forms.ini --digx ${SAMPLE} --id 2001
                        --test --one-status --save ${WORK}/saved.ini
                RESULT_VARIABLE rc OUTPUT_VARIABLE xml ERROR_VARIABLE report)
if(NOT rc EQUAL 0 OR NOT xml MATCHES "<Deklaracja>")
  message(FATAL_ERROR "send failed (${rc}): ${xml}\n${report}")
endif()
file(READ ${WORK}/saved.ini saved)
if(NOT saved MATCHES "idRef=REF-1" OR NOT report MATCHES "KONIEC wysyłania danych zeznania")
  message(FATAL_ERROR "no log row after the send:\n${saved}\n${report}")
endif()

execute_process(COMMAND ${QOHOST} status --ref REF-1 --test --one-status
                RESULT_VARIABLE rc OUTPUT_VARIABLE answer ERROR_VARIABLE report)
if(NOT rc EQUAL 0 OR NOT answer MATCHES "^200"
   OR NOT report MATCHES "KONIEC odczytywania statusu z TESTOWEGO systemu e-Deklaracje")
  message(FATAL_ERROR "status failed (${rc}): ${answer}\n${report}")
endif()
file(REMOVE_RECURSE ${WORK})

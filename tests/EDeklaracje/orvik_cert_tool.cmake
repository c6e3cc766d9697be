# orvik-cert imports a PKCS#12, lists it, the library signs with it, and it is removed again;
# wrong passphrases, files that are no certificates and open folders fail with their reasons.
set(dir ${WORK}/orvik-cert)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})
set(root ${dir}/certs)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  INPUT_FILE ${input})
  set(rc ${rc} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()
function(check condition message)
  cmake_language(EVAL CODE "if(NOT (${condition}))
    message(FATAL_ERROR \"\${message}\\nrc=\${rc}\\nout=\${out}\\nerr=\${err}\")
  endif()")
endfunction()

set(input ${dir}/empty.txt)
file(WRITE ${input} "")
run(openssl req -x509 -newkey rsa:2048 -nodes -keyout ${dir}/ca.key -out ${dir}/ca.pem -days 30
    -subj "/O=Testy/CN=Testowe CA" -addext "basicConstraints=critical,CA:TRUE"
    -addext "keyUsage=critical,keyCertSign")
check("rc EQUAL 0" "CA")
run(openssl req -newkey rsa:2048 -nodes -keyout ${dir}/signer.key -out ${dir}/signer.csr
    -subj "/CN=Jan Testowy")
check("rc EQUAL 0" "request")
run(openssl x509 -req -in ${dir}/signer.csr -CA ${dir}/ca.pem -CAkey ${dir}/ca.key
    -CAcreateserial -days 10 -out ${dir}/signer.pem)
check("rc EQUAL 0" "signer")
run(openssl pkcs12 -export -in ${dir}/signer.pem -inkey ${dir}/signer.key -name "Podpis Jana"
    -passout pass:tajne -out ${dir}/signer.p12)
check("rc EQUAL 0" "pkcs12")

run(${TOOL} --user-root ${root} import ${dir}/ca.pem --store Root)
check("rc EQUAL 0" "import of the CA")
set(input ${dir}/wrong.txt)
file(WRITE ${input} "zle\n")
run(${TOOL} --user-root ${root} import ${dir}/signer.p12)
check("rc EQUAL 1 AND err MATCHES \"Nieprawidłowe hasło pliku PKCS#12\"" "wrong passphrase")
run(${TOOL} --user-root ${root} import ${dir}/signer.csr)
check("rc EQUAL 1 AND err MATCHES \"nie zawiera certyfikatu\"" "no certificate")
set(input ${dir}/pass.txt)
file(WRITE ${input} "tajne\n")
run(${TOOL} --user-root ${root} import ${dir}/signer.p12)
check("rc EQUAL 0" "import")
string(STRIP "${out}" id)

run(${TOOL} --user-root ${root} list --store MY)
check("rc EQUAL 0 AND out MATCHES \"MY\t${id}\tPodpis Jana\tważny od .* do .*\tniekwalifikowany\tz kluczem\"" "list")

file(WRITE ${dir}/declaration.xml "<Deklaracja xmlns=\"http://crd.gov.pl/wzor/x/\"><P>1</P></Deklaracja>")
run(${SIGN} ${root} tajne ${dir}/declaration.xml ${dir}/signed.xml)
check("rc EQUAL 0" "signing through the library")
run(xmlsec1 --verify --trusted-pem ${dir}/ca.pem --id-attr:Id Object --id-attr:Id SignedProperties
    ${dir}/signed.xml)
check("rc EQUAL 0" "xmlsec1 --verify")

file(CHMOD ${root}/MY DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_WRITE GROUP_EXECUTE WORLD_READ WORLD_WRITE WORLD_EXECUTE)
run(${TOOL} --user-root ${root} list --store MY)
check("rc EQUAL 1 AND err MATCHES \"nieprawidłowe uprawnienia\"" "open store folder")
file(CHMOD ${root}/MY DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

run(${TOOL} --user-root ${root} remove ${id})
check("rc EQUAL 0" "remove")
run(${TOOL} --user-root ${root} list)
check("rc EQUAL 0 AND NOT out MATCHES \"${id}\"" "list after remove")
run(${TOOL} --user-root ${root} remove ${id})
check("rc EQUAL 1" "second remove")
file(REMOVE_RECURSE ${dir})

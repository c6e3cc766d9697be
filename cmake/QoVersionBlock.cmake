# Writes a version block (VS_VERSIONINFO layout) into a target's ELF section ".orvik_version".
#   qo_add_version_block(target FILE_VERSION 1.2.3.4 [PRODUCT_VERSION ...]
#                        [LANGUAGE 0x0415] [CODEPAGE 1250] STRINGS "Key=Value" ...)
function(qo_add_version_block target)
  cmake_parse_arguments(V "" "FILE_VERSION;PRODUCT_VERSION;LANGUAGE;CODEPAGE" "STRINGS" ${ARGN})
  if(NOT V_PRODUCT_VERSION)
    set(V_PRODUCT_VERSION ${V_FILE_VERSION})
  endif()
  if(NOT V_LANGUAGE)
    set(V_LANGUAGE 0x0415)
  endif()
  if(NOT V_CODEPAGE)
    set(V_CODEPAGE 1250)
  endif()
  foreach(kind FILE PRODUCT)
    string(REPLACE "." ";" parts "${V_${kind}_VERSION}")
    list(APPEND parts 0 0 0 0)
    list(GET parts 0 a)
    list(GET parts 1 b)
    list(GET parts 2 c)
    list(GET parts 3 d)
    math(EXPR ms "(${a} << 16) | ${b}")
    math(EXPR ls "(${c} << 16) | ${d}")
    set(${kind}_MS ${ms})
    set(${kind}_LS ${ls})
  endforeach()
  set(strings "")
  foreach(entry ${V_STRINGS})
    string(FIND "${entry}" "=" eq)
    string(SUBSTRING "${entry}" 0 ${eq} key)
    math(EXPR start "${eq} + 1")
    string(SUBSTRING "${entry}" ${start} -1 value)
    string(APPEND strings "{u\"${key}\", u\"${value}\"},")
  endforeach()
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/version_block.cpp)
  target_compile_definitions(${target} PRIVATE
    "QO_VERSION_STRINGS=${strings}"
    QO_VERSION_FILE_MS=${FILE_MS}u QO_VERSION_FILE_LS=${FILE_LS}u
    QO_VERSION_PRODUCT_MS=${PRODUCT_MS}u QO_VERSION_PRODUCT_LS=${PRODUCT_LS}u
    QO_VERSION_LANGUAGE=${V_LANGUAGE} QO_VERSION_CODEPAGE=${V_CODEPAGE})
endfunction()

# The block of libQendroOrvikLib.so (translation "041504E2").
function(qo_add_library_version_block target)
  qo_add_version_block(${target}
    FILE_VERSION ${PROJECT_VERSION}.0
    LANGUAGE 0x0415 CODEPAGE 1250
    STRINGS
      "CompanyName=OrvikSD"
      "FileDescription=QendroOrvikLib"
      "FileVersion=${PROJECT_VERSION}.0"
      "InternalName=QendroOrvikLib"
      "OriginalFilename=libQendroOrvikLib.so"
      "ProductName=QendroOrvikLib"
      "ProductVersion=${PROJECT_VERSION}.0"
      "Comments=Wypełnianie, podpisywanie i wysyłanie deklaracji e-Deklaracje")
endfunction()

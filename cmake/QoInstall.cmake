# cmake --install: the stripped shared library (libQendroOrvikLib.so.1 -> .so.1.x.y, the .so link
# for development), the header, a pkg-config file and a CMake package config, the tools, the
# sample a host can try first, the README and the LICENSE. Every path is relative to the prefix,
# so an installed tree may be moved as a whole.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QO_PACKAGE QendroOrvikLib)
set(QO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${QO_PACKAGE})
set(QO_DATA_DIR ${CMAKE_INSTALL_DATADIR}/${QO_PACKAGE})

set_target_properties(QendroOrvikLib PROPERTIES
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
target_include_directories(QendroOrvikLib INTERFACE
  $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

# Nothing installed carries debug sections or the static symbol table.
install(CODE "set(CMAKE_INSTALL_DO_STRIP ON)")

install(TARGETS QendroOrvikLib EXPORT ${QO_PACKAGE}Targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The desktop toolkit module, next to the library that loads it.
if(TARGET QendroOrvikLibGtk)
  install(TARGETS QendroOrvikLibGtk LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/include/QendroOrvikLib.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT ${QO_PACKAGE}Targets NAMESPACE ${QO_PACKAGE}:: DESTINATION ${QO_CMAKE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/QendroOrvikLibConfig.cmake.in
  ${CMAKE_BINARY_DIR}/${QO_PACKAGE}Config.cmake INSTALL_DESTINATION ${QO_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/${QO_PACKAGE}ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/${QO_PACKAGE}Config.cmake
  ${CMAKE_BINARY_DIR}/${QO_PACKAGE}ConfigVersion.cmake DESTINATION ${QO_CMAKE_DIR})

# The .pc file finds the prefix from its own place.
file(RELATIVE_PATH QO_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" QO_PC_TO_PREFIX "${QO_PC_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/QendroOrvikLib.pc.in
  ${CMAKE_BINARY_DIR}/${QO_PACKAGE}.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${QO_PACKAGE}.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS qohost hta-pack hta-dump orvik-reg qoforms RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/tools/qohost/sample/forms.ini
  ${CMAKE_SOURCE_DIR}/tools/qohost/sample/ZZ1.DIGX ${CMAKE_SOURCE_DIR}/tools/qohost/sample/ZZ1.xsd
  DESTINATION ${QO_DATA_DIR}/sample)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

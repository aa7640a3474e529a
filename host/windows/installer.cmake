# vorna-host.exe: a GUI program (no terminal of its own) that loads WebView2Loader.dll from
# beside itself; its installer (NSIS); and what of them runs under Wine here.
set_target_properties(vorna-host PROPERTIES WIN32_EXECUTABLE TRUE)
target_link_options(vorna-host PRIVATE -s)  # shipped without symbols, as the Debian package strips its own
configure_file(windows/vorna-host.rc.in ${CMAKE_CURRENT_BINARY_DIR}/vorna-host.rc @ONLY)
target_sources(vorna-host PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/vorna-host.rc)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/vorna-host.rc PROPERTIES
  OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/vorna-host.manifest)
add_custom_command(TARGET vorna-host POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WEBVIEW2_SDK}/x64/WebView2Loader.dll $<TARGET_FILE_DIR:vorna-host>)

# The game's window cannot open here (Wine has no WebView2 runtime); its command line and its
# start-up's failure for the missing runtime can be tried.
add_test(NAME vorna_host_version COMMAND vorna-host --version)
set_tests_properties(vorna_host_version PROPERTIES PASS_REGULAR_EXPRESSION "^VORNA ZIVOR 3D ${PROJECT_VERSION}\n$")
add_test(NAME vorna_host_without_runtime
  COMMAND sh -c "\"$0\" \"$1\" 2>&1; test $? -ne 0 || echo 'ended with 0'" ${CMAKE_BINARY_DIR}/wine.sh $<TARGET_FILE:vorna-host>)
set_tests_properties(vorna_host_without_runtime PROPERTIES
  PASS_REGULAR_EXPRESSION "^error while running VORNA ZIVOR 3D: Could not find the webview runtime, make sure it is installed\n$")

find_program(MAKENSIS makensis)
if(NOT MAKENSIS)
  message(STATUS "No makensis (Debian's nsis): the Windows installer is not built")
  return()
endif()
set(VORNA_INSTALLER ${CMAKE_BINARY_DIR}/vorna-zivor-3d-${PROJECT_VERSION}-setup.exe)
add_custom_command(OUTPUT ${VORNA_INSTALLER}
  COMMAND ${MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DBUILD=$<TARGET_FILE_DIR:vorna-host>
          -DOUT=${VORNA_INSTALLER} ${CMAKE_CURRENT_SOURCE_DIR}/windows/installer.nsi
  COMMAND chmod +x ${VORNA_INSTALLER}
  DEPENDS vorna-host windows/installer.nsi VERBATIM)
add_custom_target(windows-installer ALL DEPENDS ${VORNA_INSTALLER})
add_test(NAME windows_installer
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/windows/installer-test.sh ${CMAKE_BINARY_DIR}/wine.sh ${VORNA_INSTALLER})

# vorna-host.exe: a GUI program (no terminal of its own) that loads WebView2Loader.dll from
# beside itself.
set_target_properties(vorna-host PROPERTIES WIN32_EXECUTABLE TRUE)
add_custom_command(TARGET vorna-host POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WEBVIEW2_SDK}/x64/WebView2Loader.dll $<TARGET_FILE_DIR:vorna-host>)

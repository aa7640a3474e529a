# The WebView2 SDK, restored from NuGet by scripts/windows-deps.sh, made readable to mingw-w64:
# its header includes the system's event-token header by another case, and __uuidof needs each
# interface's id declared, which MSVC reads from attributes that g++ ignores.
set(WEBVIEW2_SDK ${VORNA_WINDOWS_DEPS}/webview2)
if(NOT EXISTS ${WEBVIEW2_SDK}/include/WebView2.h)
  message(STATUS "No WebView2 SDK in ${WEBVIEW2_SDK} (scripts/windows-deps.sh restores it with dotnet): "
                 "vorna-host.exe is not built")
  set(WEBVIEW2_SDK_FOUND FALSE)
  return()
endif()
set(WEBVIEW2_SDK_FOUND TRUE)

set(SDK_GEN ${CMAKE_CURRENT_BINARY_DIR}/webview2)
find_file(EVENT_TOKEN_H eventtoken.h REQUIRED)
file(MAKE_DIRECTORY ${SDK_GEN})
file(CREATE_LINK ${EVENT_TOKEN_H} ${SDK_GEN}/EventToken.h SYMBOLIC)

file(READ ${WEBVIEW2_SDK}/include/WebView2.h header)
string(REGEX MATCHALL "MIDL_INTERFACE\\(\"[0-9a-fA-F-]+\"\\)[ \t\r\n]+[A-Za-z0-9_]+" interfaces "${header}")
set(uuids "// Made by webview2.cmake from the SDK's WebView2.h.\n#pragma once\n")
foreach(interface IN LISTS interfaces)
  string(REGEX MATCH "\"([^\"]+)\"\\)[ \t\r\n]+([A-Za-z0-9_]+)" found "${interface}")
  set(id ${CMAKE_MATCH_1})
  set(bytes "")
  foreach(at 19 21 24 26 28 30 32 34)
    string(SUBSTRING ${id} ${at} 2 byte)
    string(APPEND bytes ", 0x${byte}")
  endforeach()
  string(SUBSTRING ${id} 0 8 a)
  string(SUBSTRING ${id} 9 4 b)
  string(SUBSTRING ${id} 14 4 c)
  string(APPEND uuids "__CRT_UUID_DECL(${CMAKE_MATCH_2}, 0x${a}, 0x${b}, 0x${c}${bytes})\n")
endforeach()
# the runtime version the SDK targets, which the environment options report
file(STRINGS ${WEBVIEW2_SDK}/include/WebView2EnvironmentOptions.h target REGEX "define CORE_WEBVIEW_TARGET_PRODUCT_VERSION")
string(APPEND uuids "${target}\n")
file(CONFIGURE OUTPUT ${SDK_GEN}/webview2_uuids.h CONTENT "${uuids}" @ONLY)

add_library(webview2_sdk INTERFACE)
target_include_directories(webview2_sdk SYSTEM INTERFACE ${WEBVIEW2_SDK}/include ${SDK_GEN})
target_link_libraries(webview2_sdk INTERFACE ole32 oleaut32 shlwapi shell32 user32 gdi32 uuid)

# Operating-system services (device kind, arguments, vibration, clipboard, display
# sizes, page script) and the per-user data directory with its browser storage.
target_sources(torvane_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/os_services.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_dir.cpp)
if(EMSCRIPTEN)
  # IndexedDB behind the data directory; the FS object is used from script.
  target_link_options(torvane_platform INTERFACE -lidbfs.js -sFORCE_FILESYSTEM=1)
else()
  find_package(glfw3 3.3 REQUIRED)  # the clipboard
  target_link_libraries(torvane_platform PUBLIC glfw)
endif()

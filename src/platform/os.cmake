target_sources(torvane_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/os_services.cpp)

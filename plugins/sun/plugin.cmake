include(${CMAKE_CURRENT_LIST_DIR}/../common/common.cmake)
lumicade_format_plugin(sun ifSunRAS.spi SOURCES ${CMAKE_CURRENT_LIST_DIR}/SunPlugin.cpp)

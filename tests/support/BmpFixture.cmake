# The BMP fixture writer shared by the tests and the fuzz seed corpus. Include
# it from any folder that needs the target canny_bmp_fixture; it is defined once.
include_guard(GLOBAL)

add_library(canny_bmp_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/BmpFixture.cpp)
target_include_directories(canny_bmp_fixture PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(canny_bmp_fixture PRIVATE canny_warnings)

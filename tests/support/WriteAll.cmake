# WriteAll.h, for tests that feed pipes. Include it from any folder that needs
# the target canny_write_all; it is defined once.
include_guard(GLOBAL)

add_library(canny_write_all INTERFACE)
target_include_directories(canny_write_all INTERFACE ${CMAKE_CURRENT_LIST_DIR})

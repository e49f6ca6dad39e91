# The in-memory stream the tests write pictures to (MemoryStream.h). Include it
# from any folder that needs the target canny_memory_stream; it is defined once.
include_guard(GLOBAL)

add_library(canny_memory_stream INTERFACE)
target_include_directories(canny_memory_stream INTERFACE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(canny_memory_stream INTERFACE platform_graphics)

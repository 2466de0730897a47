vemlo_bench(webpage_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/webpage_bench.cpp DEPS vemlo_webpage)

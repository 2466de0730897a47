vemlo_bench(upload_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/upload_bench.cpp DEPS vemlo_link)

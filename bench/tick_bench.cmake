vemlo_bench(tick_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tick_bench.cpp DEPS vemlo_engine)

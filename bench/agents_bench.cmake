vemlo_bench(agents_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/agents_bench.cpp DEPS vemlo_agents)

if(NOT WIN32)
  pkg_check_modules(UPLOAD_MEMORY_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  vemlo_bench(upload_memory_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/upload_memory_bench.cpp
    DEPS vemlo_link PkgConfig::UPLOAD_MEMORY_HTTPLIB GTest::gtest)
  target_include_directories(upload_memory_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()

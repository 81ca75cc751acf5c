# Shared build settings: one INTERFACE target carries warnings and
# definitions, so no flag is set globally.
add_library(pintaro_options INTERFACE)
target_compile_options(pintaro_options INTERFACE
  -Wall -Wextra -Wnon-virtual-dtor -Wno-unused-parameter)
target_compile_definitions(pintaro_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING QT_NO_FOREACH
  PINTARO_VERSION_TEXT="v${PROJECT_VERSION}")
target_include_directories(pintaro_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
if(PINTARO_ASAN)
  # Undefined behaviour stops the program, as a memory fault does.
  target_compile_options(pintaro_options INTERFACE -fsanitize=address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(pintaro_options INTERFACE -fsanitize=address,undefined)
endif()
if(PINTARO_FUZZ)
  # The layers the fuzz targets link carry libFuzzer's coverage hooks and the
  # sanitizers; only the targets themselves take libFuzzer's main().
  target_compile_options(pintaro_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(pintaro_options INTERFACE -fsanitize=address,undefined)
endif()
if(PINTARO_TSAN)
  target_compile_options(pintaro_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(pintaro_options INTERFACE -fsanitize=thread)
endif()

# pintaro_layer(NAME <lib> DIR <folder> [WINDOWS] [DEPS ...])
# Builds one static library from the source files of a folder. Without
# WINDOWS it takes every file except the window modules (U_*), which are
# the only files allowed to use QtWidgets; with WINDOWS it takes only those.
# A folder that holds no such source yet produces an INTERFACE library, so
# later layers can already name it.
function(pintaro_layer)
  cmake_parse_arguments(L "WINDOWS" "NAME;DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${L_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${L_DIR}/*.h)
  if(L_WINDOWS)
    list(FILTER sources INCLUDE REGEX "/U_[^/]*$")
    list(FILTER headers INCLUDE REGEX "/U_[^/]*$")
  else()
    list(FILTER sources EXCLUDE REGEX "/U_[^/]*$")
    list(FILTER headers EXCLUDE REGEX "/U_[^/]*$")
  endif()
  if(sources)
    add_library(${L_NAME} STATIC ${sources} ${headers})
    target_link_libraries(${L_NAME} PUBLIC pintaro_options ${L_DEPS})
  else()
    add_library(${L_NAME} INTERFACE)
    target_link_libraries(${L_NAME} INTERFACE pintaro_options ${L_DEPS})
  endif()
endfunction()

# pintaro_test(NAME <exe> DIR <folder> DEPS ...)
# One GoogleTest executable per folder of tests.
function(pintaro_test)
  cmake_parse_arguments(T "" "NAME;DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${T_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${T_NAME} ${sources})
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    PINTARO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    PINTARO_DEVSERVER_PATH="$<TARGET_FILE:pintaro-devserver>")
  add_dependencies(${T_NAME} pintaro-devserver)
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

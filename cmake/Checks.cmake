# Checked builds (clang, Debug): QV_SANITIZE adds AddressSanitizer and UndefinedBehaviorSanitizer to everything
# built here; QV_FUZZ also instruments everything for libFuzzer's coverage and builds the targets in fuzz/.
option(QV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QV_FUZZ "Build the libFuzzer targets in fuzz/ (clang only; implies QV_SANITIZE)" OFF)

if(QV_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "QV_FUZZ needs clang (CC=clang CXX=clang++)")
    endif()
    set(QV_SANITIZE ON)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(QV_SANITIZE)
    # Every finding fails the run: a report that lets the test pass would go unread.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Shared build settings. Every target of the project gets the same warning policy, and is built
# without Qt's keyword macros (`emit` is a method of the socket client, `slots` a name in tests).
# Both stay private to the project's targets: a host that links the package keeps Qt's keywords.
function(tarsio_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
    target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
endfunction()

# Under Ninja, moc reruns only when one of the files it saw last time changes, so a Q_OBJECT
# class in a file that a glob finds later is never moc'ed in an existing build folder (the link
# then fails). When the target's files come or go, dropping moc's stamp makes it run again.
function(tarsio_moc_follows_files target)
    string(REPLACE ";" "\n" listing "${ARGN}")
    set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_files.txt")
    set(previous "")
    if(EXISTS "${list_file}")
        file(READ "${list_file}" previous)
    endif()
    if(NOT previous STREQUAL listing)
        file(WRITE "${list_file}" "${listing}")
        file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
    endif()
endfunction()

# A library target whose sources are every .cpp/.h below the given folders, so that adding a
# file needs no edit here. Public headers live under <root>/include.
function(tarsio_library name root)
    cmake_parse_arguments(ARG "" "" "DIRS;LINK" ${ARGN})
    set(sources)
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            "${root}/${dir}/*.cpp" "${root}/${dir}/*.h")
        list(APPEND sources ${found})
    endforeach()
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${root}/include/*.h")
    if(NOT sources)
        # A target whose folders are still empty builds from one empty unit.
        set(empty "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
        file(WRITE ${empty} "// empty\n")
        set(sources ${empty})
    endif()
    add_library(${name} STATIC ${sources} ${headers})
    tarsio_moc_follows_files(${name} ${sources} ${headers})
    target_include_directories(${name}
        PUBLIC "$<BUILD_INTERFACE:${root}/include>" "$<INSTALL_INTERFACE:include>"
        PRIVATE ${root})
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
    tarsio_warnings(${name})
endfunction()

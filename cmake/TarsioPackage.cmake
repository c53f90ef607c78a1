# The installed package: `cmake --install build --prefix DIR` puts the static libraries, the public
# headers (below) and a CMake package under DIR, so that a host app builds against it with
#
#     find_package(TarsioLiveCommerce REQUIRED)
#     target_link_libraries(app PRIVATE Tarsio::LiveCommerce)   # Tarsio::ShowServer for a local backend
#
# Targets: Tarsio::LiveCommerce (the library), Tarsio::CoreSDK, Tarsio::Platform,
# Tarsio::Resources (the library's bundle) and Tarsio::ShowServer; each requires C++23 of what
# links it (its headers need it). The program tarsio-show-server goes under bin/, the files a
# host's own bundle needs (the quiz sounds, the answer rows' heart) under share/tarsio/host-files,
# named by TarsioLiveCommerce_HOST_FILES_DIR. The same names exist in this build as aliases, so
# the demo host is written once for both.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(tarsio_package_targets
    TarsioPlatform Platform
    TarsioResources Resources
    TarsioCoreSDK CoreSDK
    TarsioLiveCommerce LiveCommerce
    TarsioShowServer ShowServer)
set(tarsio_installed)
while(tarsio_package_targets)
    list(POP_FRONT tarsio_package_targets target short)
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${short})
    target_compile_features(${target} PUBLIC cxx_std_23)
    add_library(Tarsio::${short} ALIAS ${target})
    list(APPEND tarsio_installed ${target})
endwhile()
get_property(tarsio_resource_targets GLOBAL PROPERTY TARSIO_RESOURCE_TARGETS)

install(TARGETS ${tarsio_installed} ${tarsio_resource_targets}
    EXPORT TarsioLiveCommerceTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    OBJECTS DESTINATION ${CMAKE_INSTALL_LIBDIR}/tarsio-objects)
# Headers. A header whose comment starts "// Public API" is one a host includes; it and every
# project header it includes, followed through, go under include/. The rest are the library's
# insides, installed only with the component TarsioInternalHeaders
# (cmake --install build --component TarsioInternalHeaders) for programs that reach into the
# library's screens, such as the demo host's walk-through. The show server's are all its API.
set(tarsio_header_roots platform/include core/include sdk/include)
set(tarsio_public_headers)
foreach(root IN LISTS tarsio_header_roots)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
        ${PROJECT_SOURCE_DIR}/${root}/*.h)
    foreach(header IN LISTS found)
        file(STRINGS ${PROJECT_SOURCE_DIR}/${header} marked REGEX "^// Public API" LIMIT_COUNT 1)
        if(marked)
            list(APPEND tarsio_public_headers ${header})
        endif()
    endforeach()
endforeach()
set(tarsio_installed_headers)
set(todo ${tarsio_public_headers})
while(todo)
    list(POP_FRONT todo header)
    if(header IN_LIST tarsio_installed_headers)
        continue()
    endif()
    list(APPEND tarsio_installed_headers ${header})
    # A header that comes to include another changes what is installed: configure again then.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${header})
    file(STRINGS ${PROJECT_SOURCE_DIR}/${header} includes REGEX "^#include <tarsio/")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^#include <(tarsio/[^>]+)>.*" "\\1" included "${line}")
        foreach(root IN LISTS tarsio_header_roots)
            if(EXISTS ${PROJECT_SOURCE_DIR}/${root}/${included})
                list(APPEND todo ${root}/${included})
            endif()
        endforeach()
    endforeach()
endwhile()
foreach(root IN LISTS tarsio_header_roots)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/${root}
        ${PROJECT_SOURCE_DIR}/${root}/*.h)
    foreach(header IN LISTS found)
        get_filename_component(folder ${header} DIRECTORY)
        if("${root}/${header}" IN_LIST tarsio_installed_headers)
            install(FILES ${PROJECT_SOURCE_DIR}/${root}/${header}
                DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder})
        else()
            install(FILES ${PROJECT_SOURCE_DIR}/${root}/${header}
                DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder}
                COMPONENT TarsioInternalHeaders EXCLUDE_FROM_ALL)
        endif()
    endforeach()
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tools/show-server/include/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The show server as a program, with the demo show's stream and pictures, which it serves under
# /media/ when no --media is given (share/tarsio-show-server/media beside its bin/).
install(TARGETS tarsio-show-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tools/show-server/media/
    DESTINATION ${CMAKE_INSTALL_DATADIR}/tarsio-show-server/media
    FILES_MATCHING PATTERN "*.mp4" PATTERN "*.png")

# What the library plays and shows from the host's own bundle, for a host to copy into its own.
set(tarsio_host_files_dir ${CMAKE_INSTALL_DATADIR}/tarsio/host-files)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/host/bundle/ DESTINATION ${tarsio_host_files_dir}
    PATTERN "*.sh" EXCLUDE)

set(tarsio_config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/TarsioLiveCommerce)
install(EXPORT TarsioLiveCommerceTargets NAMESPACE Tarsio:: DESTINATION ${tarsio_config_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TarsioLiveCommerceConfig.cmake.in
    ${PROJECT_BINARY_DIR}/TarsioLiveCommerceConfig.cmake INSTALL_DESTINATION ${tarsio_config_dir}
    PATH_VARS tarsio_host_files_dir)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TarsioLiveCommerceConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TarsioLiveCommerceConfig.cmake
    ${PROJECT_BINARY_DIR}/TarsioLiveCommerceConfigVersion.cmake
    DESTINATION ${tarsio_config_dir})

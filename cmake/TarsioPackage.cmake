# The installed package: `cmake --install build --prefix DIR` puts the static libraries, the public
# headers and a CMake package under DIR, so that a host app builds against it with
#
#     find_package(TarsioLiveCommerce REQUIRED)
#     target_link_libraries(app PRIVATE Tarsio::LiveCommerce)   # Tarsio::ShowServer for a local backend
#
# Targets: Tarsio::LiveCommerce (the library), Tarsio::CoreSDK, Tarsio::Platform,
# Tarsio::Resources (the library's bundle) and Tarsio::ShowServer. The same names exist in this
# build as aliases, so the demo host is written once for both.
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
    add_library(Tarsio::${short} ALIAS ${target})
    list(APPEND tarsio_installed ${target})
endwhile()
get_property(tarsio_resource_targets GLOBAL PROPERTY TARSIO_RESOURCE_TARGETS)

install(TARGETS ${tarsio_installed} ${tarsio_resource_targets}
    EXPORT TarsioLiveCommerceTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    OBJECTS DESTINATION ${CMAKE_INSTALL_LIBDIR}/tarsio-objects)
foreach(headers platform/include core/include sdk/include tools/show-server/include)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${headers}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endforeach()

set(tarsio_config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/TarsioLiveCommerce)
install(EXPORT TarsioLiveCommerceTargets NAMESPACE Tarsio:: DESTINATION ${tarsio_config_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TarsioLiveCommerceConfig.cmake.in
    ${PROJECT_BINARY_DIR}/TarsioLiveCommerceConfig.cmake INSTALL_DESTINATION ${tarsio_config_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TarsioLiveCommerceConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TarsioLiveCommerceConfig.cmake
    ${PROJECT_BINARY_DIR}/TarsioLiveCommerceConfigVersion.cmake
    DESTINATION ${tarsio_config_dir})

# The real libraries under the platform layer. Only platform/ sources include their
# headers; the library links through the one interface target zrkeel_backends, and each
# of its modules (cmake/Modules.cmake) through one of its own, so that the heavy
# backends under those are mapped only by the processes that use them.
find_package(PkgConfig REQUIRED)
set(ZRKEEL_PKGCONFIG_MODULES
  glib-2.0 gobject-2.0 gio-2.0 gio-unix-2.0 cairo lcms2 pangocairo pangoft2 fontconfig icu-uc icu-i18n libical
  xcb xcb-randr xcb-res xau wayland-client nlohmann_json libxxhash)
pkg_check_modules(ZRKEEL_DEPS REQUIRED IMPORTED_TARGET ${ZRKEEL_PKGCONFIG_MODULES})
find_package(Threads REQUIRED)

add_library(zrkeel_backends INTERFACE)
target_link_libraries(zrkeel_backends INTERFACE PkgConfig::ZRKEEL_DEPS Threads::Threads)

# The desktop's calendar store, Evolution Data Server, for its module.
pkg_check_modules(ZRKEEL_EDS_DEPS REQUIRED IMPORTED_TARGET libecal-2.0 libedataserver-1.2 libical)
add_library(zrkeel_eds_backends INTERFACE)
target_link_libraries(zrkeel_eds_backends INTERFACE PkgConfig::ZRKEEL_EDS_DEPS)

# SVG icons: librsvg draws them, libxml2 reads them first to count the work they ask.
pkg_check_modules(ZRKEEL_SVG_DEPS REQUIRED IMPORTED_TARGET librsvg-2.0 libxml-2.0 cairo)
add_library(zrkeel_svg_backends INTERFACE)
target_link_libraries(zrkeel_svg_backends INTERFACE PkgConfig::ZRKEEL_SVG_DEPS)

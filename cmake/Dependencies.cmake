# The real libraries under the platform layer. Only platform/ sources include their
# headers; everything links through the one interface target zrkeel_backends.
find_package(PkgConfig REQUIRED)
set(ZRKEEL_PKGCONFIG_MODULES
  cairo lcms2 pangocairo pangoft2 fontconfig icu-uc icu-i18n libical glib-2.0 gio-2.0 gio-unix-2.0 gobject-2.0
  xcb xcb-randr xcb-res xau wayland-client nlohmann_json librsvg-2.0 libxml-2.0 libxxhash libecal-2.0 libedataserver-1.2)
pkg_check_modules(ZRKEEL_DEPS REQUIRED IMPORTED_TARGET ${ZRKEEL_PKGCONFIG_MODULES})
find_package(Threads REQUIRED)

add_library(zrkeel_backends INTERFACE)
target_link_libraries(zrkeel_backends INTERFACE PkgConfig::ZRKEEL_DEPS Threads::Threads)

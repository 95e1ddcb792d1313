#pragma once

// Owning types for the backends' C handles: a std::unique_ptr whose deleter calls the
// handle's own release function, so a handle is released on every path, once. The
// platform layer holds every handle it owns in one of these; `outParam` lets a C
// function that returns a handle through a pointer (a GError**) fill one. The owning
// template itself is in OwnedHandle.h, for code that links none of these backends.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gio/gio.h>
#include <lcms2.h>
#include <libical/ical.h>
#include <pango/pango.h>
#include <unicode/ucnv.h>
#include <xcb/xcb.h>

#include <cstdio>

#include "platform/detail/OwnedHandle.h"

namespace zrkeel::platform {

// Release functions that take more than the handle, or that may not be named as values.
namespace release {
inline void libicalZone(icaltimezone* zone) noexcept { icaltimezone_free(zone, 1); }
inline void lcmsProfile(void* profile) noexcept { cmsCloseProfile(profile); }
inline void file(std::FILE* file) noexcept { std::fclose(file); }
inline void objectList(GList* list) noexcept { g_list_free_full(list, g_object_unref); }
inline void attachedSource(GSource* source) noexcept {
  g_source_destroy(source);
  g_source_unref(source);
}
}  // namespace release

// GLib and GIO.
using GCharPtr = Owned<gchar, g_free>;
using GStrvPtr = Owned<gchar*, g_strfreev>;
using GErrorPtr = Owned<GError, g_error_free>;
using GKeyFilePtr = Owned<GKeyFile, g_key_file_unref>;
using GDatePtr = Owned<GDate, g_date_free>;
using GDateTimePtr = Owned<GDateTime, g_date_time_unref>;
using GTimeZonePtr = Owned<GTimeZone, g_time_zone_unref>;
using GSourcePtr = Owned<GSource, g_source_unref>;
// A source attached to a main context: removed from it (a timer that has not fired no
// longer fires) and released.
using GAttachedSourcePtr = Owned<GSource, release::attachedSource>;
using GMainContextPtr = Owned<GMainContext, g_main_context_unref>;
using GMainLoopPtr = Owned<GMainLoop, g_main_loop_unref>;
using GVariantPtr = Owned<GVariant, g_variant_unref>;
using GVariantIterPtr = Owned<GVariantIter, g_variant_iter_free>;
using GDirPtr = Owned<GDir, g_dir_close>;
using GSettingsSchemaPtr = Owned<GSettingsSchema, g_settings_schema_unref>;
using GSettingsSchemaKeyPtr = Owned<GSettingsSchemaKey, g_settings_schema_key_unref>;
template <typename T>
using GObjectPtr = Owned<T, g_object_unref>;
// A list of GObjects, each with a reference of the list's own.
using GObjectListPtr = Owned<GList, release::objectList>;

// cairo.
using CairoPtr = Owned<cairo_t, cairo_destroy>;
using CairoSurfacePtr = Owned<cairo_surface_t, cairo_surface_destroy>;
using CairoPatternPtr = Owned<cairo_pattern_t, cairo_pattern_destroy>;

// Pango (its layouts, contexts and font maps are GObjects) and fontconfig.
using PangoFontDescriptionPtr = Owned<PangoFontDescription, pango_font_description_free>;
using PangoLayoutIterPtr = Owned<PangoLayoutIter, pango_layout_iter_free>;
using FcPatternPtr = Owned<FcPattern, FcPatternDestroy>;
using FcFontSetPtr = Owned<FcFontSet, FcFontSetDestroy>;
using FcObjectSetPtr = Owned<FcObjectSet, FcObjectSetDestroy>;

// libical: components, parsers, recurrence iterators, zones made from a VTIMEZONE, and
// the strings it hands over (icalmemory buffers).
using IcalComponentPtr = Owned<icalcomponent, icalcomponent_free>;
using IcalParserPtr = Owned<icalparser, icalparser_free>;
using IcalRecurIteratorPtr = Owned<icalrecur_iterator, icalrecur_iterator_free>;
using IcalZonePtr = Owned<icaltimezone, release::libicalZone>;
using IcalStringPtr = Owned<char, icalmemory_free_buffer>;

// LittleCMS profiles (a cmsHPROFILE is a void pointer) and tone curves.
using LcmsProfilePtr = Owned<void, release::lcmsProfile>;
using LcmsToneCurvePtr = Owned<cmsToneCurve, cmsFreeToneCurve>;

// ICU's converters.
using UConverterPtr = Owned<UConverter, ucnv_close>;

// C streams.
using FilePtr = Owned<std::FILE, release::file>;

// xcb's connections (its replies and errors are MallocPtr).
using XcbConnectionPtr = Owned<xcb_connection_t, xcb_disconnect>;

}  // namespace zrkeel::platform

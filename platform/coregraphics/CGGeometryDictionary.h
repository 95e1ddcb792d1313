#pragma once

#include <memory>

#include "zrkeel/platform/foundation/NSDictionary.h"
#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// Rectangles as dictionaries, as the window list's bounds are: the numbers "X", "Y",
// "Width" and "Height".

// The dictionary of a rectangle: four numbers (doubles) under those keys.
ZR_EXPORT std::shared_ptr<NSDictionary> CGRectCreateDictionaryRepresentation(CGRect rect);

// Reads a rectangle from such a dictionary into *rect and answers true. False, with *rect
// unchanged, when the dictionary or rect is absent, or when one of the four keys is
// missing or holds something other than a number. Other keys are ignored.
ZR_EXPORT bool CGRectMakeWithDictionaryRepresentation(const std::shared_ptr<NSDictionary>& dict, CGRect* rect) noexcept;

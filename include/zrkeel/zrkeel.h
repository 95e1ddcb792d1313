#pragma once

// Every family of the library.
#include "zrkeel/ColorRef.h"
#include "zrkeel/ColorShading.h"
#include "zrkeel/FontNameImage.h"
#include "zrkeel/ImageCompositing.h"
#include "zrkeel/Initials.h"
#include "zrkeel/InitialsAvatar.h"

#pragma once

// Every family of the library.
#include "zrkeel/ColorRef.h"
#include "zrkeel/ColorShading.h"
#include "zrkeel/ImageCompositing.h"
#include "zrkeel/ZRMeetingEvent.h"
#include "zrkeel/ZREventKit.h"
#include "zrkeel/ApplicationEventKit.h"

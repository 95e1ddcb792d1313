#pragma once

// Every family of the library.
#include "zrkeel/ApplicationEventKit.h"
#include "zrkeel/ColorRef.h"
#include "zrkeel/ColorShading.h"
#include "zrkeel/FontNameImage.h"
#include "zrkeel/ImageCompositing.h"
#include "zrkeel/ImageResizing.h"
#include "zrkeel/Initials.h"
#include "zrkeel/InitialsAvatar.h"
#include "zrkeel/ScreenConfigurationImage.h"
#include "zrkeel/StackedImage.h"
#include "zrkeel/ZREventKit.h"
#include "zrkeel/ZRImageBufferDataProviding.h"
#include "zrkeel/ZRImageBufferProcessing.h"
#include "zrkeel/ZRImageBufferProcessor.h"
#include "zrkeel/ZRMeetingEvent.h"

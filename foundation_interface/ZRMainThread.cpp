#include "foundation_interface/ZRFoundation.h"
#include "platform/dispatch/Dispatch.h"

void dispatch_sync_mainthread(const std::function<void()>& block) { dispatch_sync_main(block); }

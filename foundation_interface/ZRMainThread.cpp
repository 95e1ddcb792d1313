/*
 * Passes the block on to the dispatch layer's synchronous main-thread call.
 */
#include "foundation_interface/ZRFoundation.h"
#include "zrkeel/platform/dispatch/Dispatch.h"

void dispatch_sync_mainthread(const std::function<void()>& block) { dispatch_sync_main(block); }

#include "platform/eventkit/detail/EdsStore.h"

#include "platform/detail/PrivateModule.h"
#include "platform/detail/ThreadSafety.h"
#include "platform/eventkit/detail/EdsEvents.h"
#include "platform/eventkit/detail/EdsModule.h"
#include "platform/eventkit/detail/EdsSession.h"

namespace zrkeel::platform::eventkit {

// What the library keeps of the store: whether the session has EDS, and the module's
// reader once it has. The reader is made and destroyed on the watching thread; other
// threads use it once `checked` says it is there, until the store goes.
struct EdsStore::Core final : EdsHost {
  std::function<void()> onChange;
  std::chrono::steady_clock::time_point firstReadingEnds;

  Mutex mutex;
  ConditionVariable checkEnded;
  bool checked ZR_GUARDED_BY(mutex) = false;          // the session was asked whether it has EDS
  bool servedUnchecked ZR_GUARDED_BY(mutex) = false;  // a snapshot was given before it had answered
  bool closed ZR_GUARDED_BY(mutex) = false;           // the store is going
  std::optional<std::string> loadFailure ZR_GUARDED_BY(mutex);
  std::unique_ptr<EdsReader> reader ZR_GUARDED_BY(mutex);

  std::shared_ptr<EKCalendar> makeCalendar(const std::string& title, const std::string& uid, bool writable) override {
    return std::make_shared<EKCalendar>(title, uid, EKCalendarLayoutEds, writable);
  }
  std::unique_ptr<EdsIndex> makeIndex(const std::shared_ptr<EKCalendar>& calendar) override {
    return std::make_unique<EdsEvents>(calendar);
  }
  void runOnWatchingThread(const std::function<void()>& work) override { runOnWatchThread(work); }
  void changed() override {
    if (onChange) onChange();
  }

  // On the watching thread, once the session has answered.
  void sessionChecked(bool present) {
    // Loaded once per process (only here, where the session has EDS); its libraries stay
    // mapped after that.
    const ModuleEntry module = present ? loadModuleEntry(kEdsModuleName, kEdsModuleEntry) : ModuleEntry{};
    MutexLock lock(mutex);
    if (closed) return;
    if (module.address) {
      EdsReaderStart start;
      start.host = this;
      start.firstReadingEnds = firstReadingEnds;
      start.reportFirstReading = servedUnchecked;
      // Its start only begins asynchronous calls: nothing calls back meanwhile.
      reader.reset(reinterpret_cast<EdsModuleEntry>(module.address)(start));
      if (!reader) loadFailure = "no memory to read it";
    } else if (present) {
      loadFailure = module.failure;
    }
    checked = true;
    lock.unlock();
    checkEnded.notifyAll();
  }
};

std::shared_ptr<EdsStore> EdsStore::open(std::function<void()> onChange) {
  auto watching = WatchThread::hold();
  auto core = std::make_shared<Core>();
  core->onChange = std::move(onChange);
  core->firstReadingEnds = std::chrono::steady_clock::now() + kEdsReadingBound;
  std::weak_ptr<Core> weak = core;
  watching->runAndWait([&] {
    checkSessionForEds(kEdsSessionCheckBound, [weak](bool present) {
      if (auto held = weak.lock()) held->sessionChecked(present);
    });
  });
  return std::shared_ptr<EdsStore>(new EdsStore(core, std::move(watching)));
}

EdsStore::EdsStore(std::shared_ptr<Core> core, std::shared_ptr<WatchThread> watching)
    : core_(std::move(core)), watching_(std::move(watching)) {}

EdsStore::~EdsStore() {
  watching_->runAndWait([core = core_] {
    std::unique_ptr<EdsReader> reader;
    {
      MutexLock lock(core->mutex);
      core->closed = true;
      core->checked = true;
      reader = std::move(core->reader);
    }
    core->checkEnded.notifyAll();
    reader.reset();  // lets go of everything EDS, here on the watching thread
  });
}

EdsStore::Snapshot EdsStore::snapshot() const {
  const bool mayWait = !onWatchThread();
  EdsReader* reader = nullptr;
  {
    MutexLock lock(core_->mutex);
    if (!core_->checked) {
      // The check has a bound of its own, shorter than this one.
      while (mayWait && !core_->checked) {
        if (!core_->checkEnded.waitUntil(core_->mutex, core_->firstReadingEnds)) break;
      }
      if (!core_->checked) {
        core_->servedUnchecked = true;
        return {};
      }
    }
    if (!core_->reader) {
      Snapshot none;
      none.loadFailure = core_->loadFailure;
      return none;
    }
    reader = core_->reader.get();
  }
  return reader->snapshot(mayWait);
}

std::optional<EdsStore::Failure> EdsStore::createEvent(const std::string& calendarIdentifier, const NewEvent& event) {
  snapshot();  // the session's answer, and the first reading
  EdsReader* reader = nullptr;
  {
    MutexLock lock(core_->mutex);
    reader = core_->reader.get();
  }
  if (!reader) return Failure{EKErrorNoCalendar, "The calendar is not in Evolution Data Server (any more)."};
  icalcomponent* component = nullptr;
  {
    MutexLock lock(libicalMutex());
    component = newEventComponent(event);
  }
  return reader->createEvent(calendarIdentifier, event.identifier, component);
}

}  // namespace zrkeel::platform::eventkit

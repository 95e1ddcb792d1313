#pragma once

#include "zrkeel/platform/foundation/NSTypes.h"

// The kinds of calendar item; only events are stored here.
enum EKEntityType : NSUInteger {
  EKEntityTypeEvent = 0,
  EKEntityTypeReminder = 1,
};

// Whether this application may use the user's calendars. Other values may reach callers
// through an installed policy; treat them as no access.
enum EKAuthorizationStatus : NSInteger {
  EKAuthorizationStatusNotDetermined = 0,
  EKAuthorizationStatusRestricted = 1,
  EKAuthorizationStatusDenied = 2,
  EKAuthorizationStatusAuthorized = 3,
};

// Which occurrences a change concerns.
enum EKSpan : NSInteger {
  EKSpanThisEvent = 0,
  EKSpanFutureEvents = 1,
};

// Codes of errors in EKErrorDomain.
enum EKErrorCode : NSInteger {
  EKErrorNoCalendar = 1,
  EKErrorNoStartDate = 2,
  EKErrorNoEndDate = 3,
  EKErrorDatesInverted = 4,
  EKErrorCalendarReadOnly = 6,
  EKErrorEventStoreNotAuthorized = 29,
  EKErrorCalendarUnreadable = 100,
  EKErrorCalendarNotWritten = 101,
  EKErrorAccessNotRecorded = 102,
  EKErrorDateOutOfRange = 103,  // outside the years 0001 to 9999 that iCalendar can write
  EKErrorTextNotStorable = 104,  // a text holds a character iCalendar cannot carry (NUL)
  EKErrorOutOfResources = 105,   // no memory, or no thread, to do it
};

inline constexpr const char* EKErrorDomain = "EKErrorDomain";

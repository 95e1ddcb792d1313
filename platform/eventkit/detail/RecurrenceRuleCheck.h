#pragma once

// Rules that can never produce an occurrence (FREQ=MONTHLY;BYDAY=1MO;BYMONTHDAY=13: the
// 13th is never a month's first Monday). libical looks for the first occurrence of such a
// rule for seconds, far into the future, every time an iterator is made; the store
// leaves them out once, when it reads the file. Private to the platform layer.

#include <libical/ical.h>

namespace zrkeel::platform::eventkit {

// False only when no day can ever satisfy the rule's BYMONTH, BYMONTHDAY, BYYEARDAY and
// BYDAY parts together (the Gregorian calendar repeats every 400 years, so those are all
// the days there are). True when the rule may match, or when its parts are not ones this
// check understands (BYWEEKNO, ordinal weekdays of a year): libical decides those.
bool recurrenceRuleCanMatch(const icalrecurrencetype& rule);

}  // namespace zrkeel::platform::eventkit

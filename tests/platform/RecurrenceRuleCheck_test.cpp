#include "platform/eventkit/detail/RecurrenceRuleCheck.h"

#include <gtest/gtest.h>

namespace {

// Rules that can never produce an occurrence, told from those that can (however rarely);
// the verdicts agree with python3's dateutil.rrule searching four hundred years.
TEST(RecurrenceRuleCheck, TellsRulesThatCanNeverMatch) {
  struct Case {
    const char* rule;
    bool canMatch;
  };
  const Case cases[] = {
      {"FREQ=MONTHLY;BYDAY=1MO,-1FR;BYMONTHDAY=13", false},  // the 13th is neither
      {"FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13", true},           // Friday the 13th
      {"FREQ=MONTHLY;BYDAY=2FR;BYMONTHDAY=13", true},          // the 13th as the second Friday
      {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", false},
      {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", true},  // leap years
      {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-29", true},
      {"FREQ=YEARLY;BYMONTH=4;BYMONTHDAY=31", false},
      {"FREQ=MINUTELY;BYSETPOS=1;BYMONTH=2;BYMONTHDAY=30", false},
      {"FREQ=DAILY;BYMONTH=6;BYYEARDAY=1", false},
      {"FREQ=DAILY;BYYEARDAY=366", true},
      {"FREQ=YEARLY;BYMONTH=3;BYDAY=5MO", true},    // some Marches have five Mondays
      {"FREQ=MONTHLY;BYMONTH=2;BYDAY=5MO;BYMONTHDAY=29", true},  // February 29 on a Monday
      {"FREQ=MONTHLY;BYMONTH=2;BYDAY=-5TU;BYMONTHDAY=2", false},  // only 29 days: the 2nd is at most the -4th
      {"FREQ=WEEKLY;BYDAY=MO,WE", true},
      {"FREQ=YEARLY;BYWEEKNO=53;BYDAY=MO", true},  // left to libical
      {"FREQ=SECONDLY", true},
  };
  for (const Case& c : cases) {
    icalrecurrencetype rule = icalrecurrencetype_from_string(c.rule);
    ASSERT_NE(rule.freq, ICAL_NO_RECURRENCE) << c.rule;
    EXPECT_EQ(zrkeel::platform::eventkit::recurrenceRuleCanMatch(rule), c.canMatch) << c.rule;
  }
}

}  // namespace

/*
 * Takes the current moment from Clock, which the header leaves unincluded.
 */
#include "NSDate.h"

#include "Clock.h"

NSDate NSDate::date() { return NSDate(Clock::now()); }

// The date format language of InsertDate and of print headers: "A"/"F" the
// month's short/full name, "W"/"V" the weekday's, runs of "D", "M", "Y"
// the day, month and year (one letter: no leading zeros; n letters: the
// last n digits of the number padded to 2, 2 and 4 digits); every other
// character stands for itself. There is no time of day.
#pragma once

#include <string>
#include <string_view>

namespace tev {

struct CalendarDate {
    int day = 1;      // 1..31
    int month = 1;    // 1..12
    int year = 1970;
    int weekday = 4;  // 0 Sunday .. 6 Saturday
};

CalendarDate Today();
// The output grows with the format; it is never cut short.
std::string FormatDate(std::string_view format, const CalendarDate& date);

}  // namespace tev

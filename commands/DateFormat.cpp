/*
 * Formats a calendar date by scanning the format once, left to right. A run of D, M or Y becomes
 * the day, month or year, padded and then cut to the run's length. The letters A, F, W and V look
 * up the month or weekday name tables, and an index outside a table yields nothing. Today reads
 * the local clock into a CalendarDate.
 */
#include "commands/DateFormat.h"

#include <ctime>

namespace tev {

namespace {

constexpr const char* kMonthShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kMonthFull[] = {"January", "February", "Mars",      "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDayShort[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kDayFull[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Pads the magnitude with zeros up to width; a longer number stays whole, so 2024 with width 2
// stays "2024".
std::string padded(int value, std::size_t width)
{
    std::string s = std::to_string(value < 0 ? -value : value);
    if (s.size() < width) s.insert(0, width - s.size(), '0');
    return s;
}

template <std::size_t N>
const char* pick(const char* const (&names)[N], int index)
{
    // An index out of range, such as month 0 or 13, gives an empty name instead of reading past
    // the table.
    return index >= 0 && static_cast<std::size_t>(index) < N ? names[index] : "";
}

}  // namespace

CalendarDate Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // std::tm counts months from 0 and years from 1900, so both are shifted to months 1..12 and
    // full years.
    return CalendarDate{tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_wday};
}

std::string FormatDate(std::string_view format, const CalendarDate& date)
{
    std::string out;
    for (std::size_t i = 0; i < format.size();) {
        const char c = format[i];
        if (c == 'D' || c == 'M' || c == 'Y') {
            std::size_t n = 1;
            while (i + n < format.size() && format[i + n] == c) ++n;
            const int value = c == 'D' ? date.day : c == 'M' ? date.month : date.year;
            const std::string digits = padded(value, c == 'Y' ? 4 : 2);
            // With year 2024, "YY" takes the last two digits of "2024" and gives "24". "YYYYYY" is
            // longer than the digits and gives "2024". A lone "D" on day 5 gives "5", unpadded.
            if (n == 1) out += std::to_string(value);
            else out += n >= digits.size() ? digits : digits.substr(digits.size() - n);
            i += n;
            continue;
        }
        if (c == 'A') out += pick(kMonthShort, date.month - 1);
        else if (c == 'F') out += pick(kMonthFull, date.month - 1);
        else if (c == 'W') out += pick(kDayShort, date.weekday);
        else if (c == 'V') out += pick(kDayFull, date.weekday);
        else out += c;
        ++i;
    }
    return out;
}

}  // namespace tev

#pragma once
// A file's last-access and last-write times set by the tests, as seconds or as a local time.
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace testsupport {

// False when the times could not be set.
inline bool setFileTime(const std::string& path, std::time_t when) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// The local time is read with the time zone's daylight saving time of that day.
inline bool setLocalFileTime(const std::string& path, int year, int month, int day, int hour,
                             int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return setFileTime(path, std::mktime(&t));
}

} // namespace testsupport

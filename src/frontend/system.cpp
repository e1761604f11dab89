// The parts of the system seam that every system shares.
#include "frontend/system.h"

#include <cstdio>

namespace trelloquin {

std::string date_stamp(const LocalTime& time) {
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", time.year, time.month, time.day, time.hour,
                time.minute, time.second);
  return stamp;
}

}  // namespace trelloquin

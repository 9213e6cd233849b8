/*
 * Declares the wall-clock and tick-count calls, with the structure GetLocalTime fills.
 */
#pragma once
#include "types.h"

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

void GetLocalTime(SYSTEMTIME* time);
ULONGLONG GetTickCount64();

#include "app/station_record.h"

StationRecord Station;

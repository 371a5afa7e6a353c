// cli/json_time: the typed fields of a finish time, written alike for the
// rows and for the summary's best runs.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "listing/listing.h"

// object's prefix + "time_units" (the finish event's time in the rec file's
// units; null where not finite), "time_ms" and "time_cs" (the truncated
// thousandths and hundredths the time texts are made from): all null without
// a finished row.
void add_time_fields(nlohmann::ordered_json& object, const std::string& prefix, const ListRow* row);

#pragma once

// The application check as its callers use it: the conditions the engineer types, the rules,
// the reads of a catalogue's products and rule data, and the record and CSV line of a result.
#include "CatalogueCheckReads.h"
#include "CheckConditions.h"
#include "CheckRecord.h"
#include "CheckRules.h"

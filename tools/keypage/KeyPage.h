// docs/keys.md composed from the key tables of a started Tracker: its own two
// tables, the pattern grid's three and the grid's piano layout, each in the
// edit layout it serves.
#pragma once

#include <string>

class Tracker;

namespace keypage {

// False, with the reason in `error`, when a table holds a key without a name
// or an action without words: the page would be incomplete.
bool composeKeyPage(Tracker& tracker, std::string& page, std::string& error);

} // namespace keypage

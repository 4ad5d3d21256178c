// The names the key page gives keys: virtual keys with their modifiers, and
// PC scan codes by the caps of a US keyboard. Empty for a key without a name.
#pragma once

#include "core/KwTypes.h"

#include <string>

namespace keypage {

std::string virtualKeyName(kw_uint16 key);
std::string scanCodeName(kw_uint16 scanCode);
// "Ctrl+Alt+" and so on; "" for none. The any-modifier mask gives "".
std::string modifierPrefix(kw_uint32 modifiers);

} // namespace keypage

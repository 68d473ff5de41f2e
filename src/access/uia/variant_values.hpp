#pragma once
// VARIANTs and BSTRs of the values that providers hand out. The receiver owns
// (and frees) what these return.
#include <string_view>

#include "access/uia/uia_declarations.hpp"

namespace accessibility::uia {

// UTF-8 to a new BSTR (invalid sequences become U+FFFD); nullptr when out of
// memory.
BSTR bstr_from_utf8(std::string_view text);

VARIANT variant_string(std::string_view utf8);
VARIANT variant_int(int value);
VARIANT variant_bool(bool value);

}  // namespace accessibility::uia

/*
 * Turns UTF-8 text, ints and bools into the BSTRs and VARIANTs that COM calls take.
 */
#include "access/uia/variant_values.hpp"

#include <string>

#include "platform/wide_text_windows.hpp"

namespace accessibility::uia {

BSTR bstr_from_utf8(std::string_view text) {
    const std::wstring wide = platform::wide_from_utf8(text);
    // The explicit length keeps embedded null characters.
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

VARIANT variant_string(std::string_view utf8) {
    VARIANT value;
    VariantInit(&value);
    value.bstrVal = bstr_from_utf8(utf8);
    // A failed allocation leaves the VARIANT as VT_EMPTY instead of a VT_BSTR holding a null
    // pointer.
    if (value.bstrVal) value.vt = VT_BSTR;
    return value;
}

VARIANT variant_int(int value) {
    VARIANT variant;
    VariantInit(&variant);
    variant.vt = VT_I4;
    variant.lVal = value;
    return variant;
}

VARIANT variant_bool(bool value) {
    VARIANT variant;
    VariantInit(&variant);
    variant.vt = VT_BOOL;
    // VARIANT_TRUE is -1, so a bool's own 1 would not match it.
    variant.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return variant;
}

}  // namespace accessibility::uia

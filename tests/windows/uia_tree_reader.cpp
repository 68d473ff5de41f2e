// Test tool: reads the launcher window's UI Automation tree from another
// process, as a screen reader would, with only the client calls that Wine 8
// implements across processes: UiaNodeFromHandle, UiaNavigate, and
// UiaGetPropertyValue for Name, ControlType, IsEnabled and HasKeyboardFocus.
// Prints the tree depth first, in reading order, one element a line (UTF-8):
//   <two spaces per level><control type> "<name>"[ disabled][ focused]
// and ends with status 1 when there is no window titled "Zelquin Launcher"
// or the window gives no UI Automation element.
#include <cstdio>
#include <string>

#include "platform/wide_text_windows.hpp"
#include "uia_client_declarations.hpp"

namespace {

const char* control_type_name(int type) {
    switch (type) {
        case 50000:
            return "button";
        case 50004:
            return "edit";
        case 50020:
            return "text";
        case 50026:
            return "group";
        case 50032:
            return "window";
        default:
            return nullptr;
    }
}

VARIANT property(HUIANODE node, PROPERTYID id) {
    VARIANT value;
    VariantInit(&value);
    if (FAILED(UiaGetPropertyValue(node, id, &value))) VariantInit(&value);
    return value;
}

std::string describe(HUIANODE node) {
    std::string line;
    VARIANT type = property(node, UIA_ControlTypePropertyId);
    const char* type_name = type.vt == VT_I4 ? control_type_name(type.lVal) : nullptr;
    line += type_name ? type_name : "type " + std::to_string(type.vt == VT_I4 ? type.lVal : 0);
    VARIANT name = property(node, UIA_NamePropertyId);
    line += " \"";
    if (name.vt == VT_BSTR)
        line +=
            platform::utf8_from_wide(std::wstring_view(name.bstrVal, SysStringLen(name.bstrVal)));
    line += "\"";
    VariantClear(&name);
    VARIANT enabled = property(node, UIA_IsEnabledPropertyId);
    if (enabled.vt == VT_BOOL && enabled.boolVal == VARIANT_FALSE) line += " disabled";
    VARIANT focused = property(node, UIA_HasKeyboardFocusPropertyId);
    if (focused.vt == VT_BOOL && focused.boolVal == VARIANT_TRUE) line += " focused";
    return line;
}

// The element in that direction, or nullptr.
HUIANODE navigate(HUIANODE node, NavigateDirection direction) {
    UiaCondition everything{ConditionType_True};
    UiaCacheRequest request{&everything, TreeScope_Element,         nullptr, 0, nullptr,
                            0,           AutomationElementMode_Full};
    SAFEARRAY* found = nullptr;
    BSTR structure = nullptr;
    HUIANODE next = nullptr;
    if (SUCCEEDED(UiaNavigate(node, direction, &everything, &request, &found, &structure)) &&
        found) {
        LONG first[2] = {0, 0};
        SafeArrayGetLBound(found, 1, &first[0]);
        SafeArrayGetLBound(found, 2, &first[1]);
        VARIANT element;
        VariantInit(&element);
        if (SUCCEEDED(SafeArrayGetElement(found, first, &element))) {
            if (FAILED(UiaHUiaNodeFromVariant(&element, &next))) next = nullptr;
            VariantClear(&element);
        }
        SafeArrayDestroy(found);
    }
    SysFreeString(structure);
    return next;
}

int printed = 0;

void print_tree(HUIANODE node, int depth) {
    const std::string line = std::string(2 * depth, ' ') + describe(node) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    if (++printed > 400 || depth > 12) return;  // a runaway tree is a failure anyway
    HUIANODE child = navigate(node, NavigateDirection_FirstChild);
    while (child) {
        print_tree(child, depth + 1);
        HUIANODE next = navigate(child, NavigateDirection_NextSibling);
        UiaNodeRelease(child);
        child = next;
    }
}

}  // namespace

int main() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    HWND window = FindWindowW(nullptr, L"Zelquin Launcher");
    if (!window) {
        std::fprintf(stderr, "uia_tree_reader: no window titled \"Zelquin Launcher\"\n");
        return 1;
    }
    HUIANODE root = nullptr;
    if (FAILED(UiaNodeFromHandle(window, &root)) || !root) {
        std::fprintf(stderr, "uia_tree_reader: the window gives no UI Automation element\n");
        return 1;
    }
    print_tree(root, 0);
    UiaNodeRelease(root);
    std::fflush(stdout);
    CoUninitialize();
    return 0;
}

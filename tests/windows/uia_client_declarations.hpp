#pragma once
// The UI Automation client functions and types of uiautomationcoreapi.h
// (which does not compile as C++ and which mingw-w64 10 has only in part),
// as Windows documents them: only those that Wine 8 implements across
// processes. Their import library is made from
// src/access/uia/uiautomationcore.def.
#include "access/uia/uia_declarations.hpp"

DECLARE_HANDLE(HUIANODE);

enum TreeScope { TreeScope_Element = 0x01 };
enum AutomationElementMode { AutomationElementMode_None = 0x00, AutomationElementMode_Full = 0x01 };
enum ConditionType { ConditionType_True = 0x00 };

struct UiaCondition {
    enum ConditionType ConditionType;
};

struct UiaCacheRequest {
    struct UiaCondition* pViewCondition;
    enum TreeScope Scope;
    PROPERTYID* pProperties;
    int cProperties;
    PATTERNID* pPatterns;
    int cPatterns;
    enum AutomationElementMode automationElementMode;
};

extern "C" {
HRESULT WINAPI UiaNodeFromHandle(HWND hwnd, HUIANODE* node);
BOOL WINAPI UiaNodeRelease(HUIANODE node);
HRESULT WINAPI UiaGetPropertyValue(HUIANODE node, PROPERTYID property, VARIANT* value);
HRESULT WINAPI UiaNavigate(HUIANODE node, enum NavigateDirection direction,
                           struct UiaCondition* condition, struct UiaCacheRequest* request,
                           SAFEARRAY** requested, BSTR* tree_structure);
HRESULT WINAPI UiaHUiaNodeFromVariant(VARIANT* value, HUIANODE* node);
}
